// Per-component cost of a frame: 10,000 behaviours that do nothing, stepped by the Player, beside a
// plain loop making the same virtual calls (Update and LateUpdate on each) in the same run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include "engine/console/Console.h"
#include "engine/core/Clock.h"
#include "engine/core/GameObject.h"
#include "engine/core/Player.h"
#include "engine/core/World.h"

namespace {
using namespace kz9::engine;

struct Idle : Component {
    void Update() override {}
    void LateUpdate() override {}
};

void BM_FrameLoopPerComponent(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    Console::SetEcho(false);
    auto clock = std::make_shared<ManualClock>();
    Player player(clock);
    player.set_fixedFrameTime(1.0 / 60);
    std::vector<Component*> plain;
    plain.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        auto go = GameObject::Create("o");
        plain.push_back(go->AddComponent<Idle>().get());
    }
    player.Step();  // Start runs here, not in the measured frames
    benchmark::DoNotOptimize(plain.data());

    using Clock = std::chrono::steady_clock;
    Clock::duration frameTime{}, plainTime{};
    for (auto _ : state) {
        auto t0 = Clock::now();
        player.Step();
        auto t1 = Clock::now();
        for (Component* c : plain) {
            benchmark::DoNotOptimize(c);
            c->Update();
        }
        for (Component* c : plain) {
            benchmark::DoNotOptimize(c);
            c->LateUpdate();
        }
        benchmark::ClobberMemory();
        auto t2 = Clock::now();
        frameTime += t1 - t0;
        plainTime += t2 - t1;
    }
    double frames = static_cast<double>(state.iterations());
    double frameNs = std::chrono::duration<double, std::nano>(frameTime).count() / frames / n;
    double plainNs = std::chrono::duration<double, std::nano>(plainTime).count() / frames / n;
    state.counters["frame_ns_per_component"] = frameNs;
    state.counters["plain_ns_per_component"] = plainNs;
    state.counters["ratio_frame_to_plain"] = plainNs > 0 ? frameNs / plainNs : 0;
    Console::SetEcho(true);
}
BENCHMARK(BM_FrameLoopPerComponent)->Arg(10000)->Unit(benchmark::kMicrosecond);

// Creating and destroying a root object costs the same however many roots there are: 1,000 roots
// made and destroyed beside 40,000 others, against the same with none, in the same run (per-object
// times; 1.0 = constant). The batch's memory is reused round to round on both sides.
double RootNsPerObject(int others) {
    constexpr int kBatch = 1000;
    Player player(std::make_shared<ManualClock>());
    std::vector<std::shared_ptr<GameObject>> kept;
    for (int i = 0; i < others; ++i) kept.push_back(GameObject::Create("kept"));
    std::vector<std::shared_ptr<GameObject>> made;
    made.reserve(kBatch);
    double best = 1e18;
    for (int round = 0; round < 20; ++round) {
        auto t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < kBatch; ++i) made.push_back(GameObject::Create("r"));
        for (auto& go : made) DestroyImmediate(go);
        auto t1 = std::chrono::steady_clock::now();
        made.clear();
        player.Step();  // lets go of the destroyed ones
        best = std::min(best, std::chrono::duration<double, std::nano>(t1 - t0).count() / kBatch);
    }
    return best;
}

void BM_RootObjects(benchmark::State& state) {
    Console::SetEcho(false);
    double alone = 1e18, beside = 1e18;
    for (auto _ : state) {
        alone = std::min(alone, RootNsPerObject(0));
        beside = std::min(beside, RootNsPerObject(40000));
    }
    state.counters["ns_per_root_alone"] = alone;
    state.counters["ns_per_root_beside_40k"] = beside;
    state.counters["ratio_beside_40k_to_alone"] = beside / alone;
    Console::SetEcho(true);
}
BENCHMARK(BM_RootObjects)->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace
