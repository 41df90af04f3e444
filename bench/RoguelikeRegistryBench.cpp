// Sibling indices of a roguelike map's cells, made in a random order as an editor fills a map: the
// layer registry (an order-statistics tree) beside an ordered map whose index is counted by walking
// it, the quadratic way, in the same run. Counter: speed-up of the registry at 100 rows of 100.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <iterator>
#include <map>
#include <memory>
#include <random>
#include <vector>

#include "authoring/RoguelikeRegistry.h"

namespace {

std::vector<std::int32_t> Keys(int cells) {
    std::vector<std::int32_t> keys(static_cast<std::size_t>(cells));
    for (int i = 0; i < cells; ++i) keys[static_cast<std::size_t>(i)] = i % 100 + i / 100 * 100;
    std::shuffle(keys.begin(), keys.end(), std::mt19937(9));
    return keys;
}

long long Registry(const std::vector<std::int32_t>& keys) {
    kz9::KeyRegistry r;
    long long sum = 0;
    for (auto k : keys) {
        sum += r.IndexOf(k);
        r.Add(k, nullptr);
    }
    return sum;
}

long long WalkedMap(const std::vector<std::int32_t>& keys) {
    std::map<std::int32_t, std::shared_ptr<int>> m;
    long long sum = 0;
    for (auto k : keys) {
        sum += std::distance(m.begin(), m.lower_bound(k));
        m.emplace(k, nullptr);
    }
    return sum;
}

template <long long (*F)(const std::vector<std::int32_t>&)>
void BM_Siblings(benchmark::State& state) {
    auto keys = Keys(static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(F(keys));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Siblings<Registry>)->Name("RoguelikeSiblings/KeyRegistry")->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Siblings<WalkedMap>)->Name("RoguelikeSiblings/walked_std_map")->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_SiblingsSpeedup(benchmark::State& state) {
    auto keys = Keys(10000);
    double project = 0, baseline = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(Registry(keys));
        auto t1 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(WalkedMap(keys));
        auto t2 = std::chrono::steady_clock::now();
        project += std::chrono::duration<double>(t1 - t0).count();
        baseline += std::chrono::duration<double>(t2 - t1).count();
    }
    state.counters["vs_walked_map"] = baseline / project;
}
BENCHMARK(BM_SiblingsSpeedup)->Name("RoguelikeSiblings/speedup_10000")->Unit(benchmark::kMillisecond);

}  // namespace
