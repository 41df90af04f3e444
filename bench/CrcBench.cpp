// CRC-32 of a 64 MiB body, as the downloader checks every body: FirstUtil::CRC32 (ISA-L) beside
// zlib's crc32 and beside the plain table byte loop, all in the same run.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <random>
#include <vector>

#include "startup/FirstUtil.h"

namespace {

constexpr std::size_t kSize = 64u << 20;

// Filled on the first call and shared by reference afterwards. The fixed seed gives the same bytes
// on every run, so timings and checksums can be compared between runs.
const std::vector<std::uint8_t>& Body() {
    static const std::vector<std::uint8_t> body = [] {
        std::vector<std::uint8_t> b(kSize);
        std::mt19937_64 rng(64);
        // Writes whole 8-byte words only; kSize is a multiple of 8, so no tail stays zero.
        for (std::size_t i = 0; i + 8 <= b.size(); i += 8) {
            std::uint64_t v = rng();
            std::copy_n(reinterpret_cast<const std::uint8_t*>(&v), 8, b.data() + i);
        }
        return b;
    }();
    return body;
}

std::uint32_t Project(const std::vector<std::uint8_t>& b) { return kz9::FirstUtil::CRC32(b); }

std::uint32_t Zlib(const std::vector<std::uint8_t>& b) {
    // With a null buffer zlib returns its starting value, which is also the result for an empty
    // body.
    uLong crc = crc32(0, Z_NULL, 0);
    // zlib takes 32-bit lengths; feed it in slices as a caller must.
    for (std::size_t off = 0; off < b.size(); off += 1u << 30)
        crc = crc32(crc, b.data() + off, static_cast<uInt>(std::min<std::size_t>(b.size() - off, 1u << 30)));
    return static_cast<std::uint32_t>(crc);
}

std::uint32_t ByteLoop(const std::vector<std::uint8_t>& b) {
    const auto& table = kz9::FirstUtil::CRC32Table();
    // Starting from all ones and inverting at the end matches zlib's convention, so the results
    // can be compared; an empty body gives 0.
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::uint8_t byte : b) crc = table[(crc ^ byte) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

template <std::uint32_t (*F)(const std::vector<std::uint8_t>&)>
void BM_Crc(benchmark::State& state) {
    // Fetched before the loop so that filling the body is not timed.
    const auto& body = Body();
    for (auto _ : state) benchmark::DoNotOptimize(F(body));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * body.size()));
}
BENCHMARK(BM_Crc<Project>)->Name("Crc64MiB/FirstUtil_ISA-L")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Crc<Zlib>)->Name("Crc64MiB/zlib_crc32")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Crc<ByteLoop>)->Name("Crc64MiB/table_byte_loop")->Unit(benchmark::kMillisecond);

// The three side by side in each iteration; counters are speed-ups of FirstUtil::CRC32 (goal:
// vs_zlib >= 3).
double Seconds(std::uint32_t (*f)(const std::vector<std::uint8_t>&), std::uint32_t& out) {
    auto t0 = std::chrono::steady_clock::now();
    // If no earlier benchmark has built the body, the first call builds it inside this timing; the
    // caller's minimum over iterations discards that slow sample.
    out = f(Body());
    benchmark::DoNotOptimize(out);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void BM_CrcRatio(benchmark::State& state) {
    double project = 1e9, zlib = 1e9, loop = 1e9;
    for (auto _ : state) {
        std::uint32_t a = 0, b = 0, c = 0;
        project = std::min(project, Seconds(&Project, a));
        zlib = std::min(zlib, Seconds(&Zlib, b));
        loop = std::min(loop, Seconds(&ByteLoop, c));
        if (a != b || b != c) state.SkipWithError("checksums differ");
    }
    // Times in seconds, so baseline over project is the speed-up: 30 ms against 10 ms gives 3.
    state.counters["vs_zlib"] = zlib / project;
    state.counters["vs_byte_loop"] = loop / project;
    state.counters["FirstUtil_GBps"] = kSize / project / 1e9;
    state.counters["zlib_GBps"] = kSize / zlib / 1e9;
}
BENCHMARK(BM_CrcRatio)->Name("Crc64MiB/ratio")->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace
