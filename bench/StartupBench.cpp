// Storing a downloaded 64 MiB body with UpdateWork::WriteHttpAsset (take the body, CRC-32 check,
// replace-write through a temporary file, flushed to the disk) beside a clean write of the same
// bytes plus fsync, in the same run. Every timed write starts with nothing dirty in the page cache
// (a sync before it), so no flush pays for another's data. The one-write figure without fsync is the
// old reference. ratio_vs_one_write_fsync = clean write + fsync time / WriteHttpAsset time (speed).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/assets/Crc32.h"
#include "engine/device/Device.h"
#include "engine/web/WebRequest.h"
#include "startup/FileOps.h"
#include "startup/FirstUtil.h"
#include "startup/UpdateWork.h"

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kSize = 64u << 20;

struct Scene {
    fs::path root;
    std::string source;  // the body served as a local file
    std::string crc;
    std::shared_ptr<kz9::UpdateWork> work;

    Scene() {
        root = fs::temp_directory_path() / ("kz9-startup-bench-" + std::to_string(::getpid()));
        fs::create_directories(root / "data");
        std::vector<std::uint8_t> body(kSize);
        std::mt19937_64 rng(7);
        for (std::size_t i = 0; i + 8 <= body.size(); i += 8) {
            std::uint64_t v = rng();
            std::copy_n(reinterpret_cast<const std::uint8_t*>(&v), 8, body.data() + i);
        }
        source = (root / "body.ab").string();
        kz9::FileOps::ReplaceWrite(source, body);
        crc = kz9::engine::Crc32Text(body);
        kz9::engine::Device::Profile().dataPath = (root / "data").string();
        kz9::FirstUtil::ResetStatics();
        kz9::FirstUtil::IsShowLog = false;
        work = std::make_shared<kz9::UpdateWork>();
    }
    ~Scene() {
        std::error_code ec;
        fs::remove_all(root, ec);
    }

    // A finished request holding the body, as the downloader has it before storing.
    kz9::UpdateWork::RequestPtr Fetched() {
        auto request = work->GetWebRequest("file://" + source, kz9::UpdateWork::LoadType::OriginBytes, false, false, 60);
        request->Send();
        while (!request->IsDone()) kz9::engine::WebRequest::PumpAll(50);
        return request;
    }
};

double Since(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// The baseline: the same bytes written with one write call into a file; with `sync`, also flushed
// to the disk as the store's replace-write does.
double OneWrite(const std::vector<std::uint8_t>& body, const std::string& path, bool sync) {
    auto t0 = std::chrono::steady_clock::now();
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) return -1;
    ssize_t n = ::write(fd, body.data(), body.size());
    if (sync) ::fsync(fd);
    ::close(fd);
    if (n != static_cast<ssize_t>(body.size())) return -1;
    return Since(t0);
}

void BM_WriteHttpAsset64MiB(benchmark::State& state) {
    Scene scene;
    double project = 1e9, baseline = 1e9, synced = 1e9;
    for (auto _ : state) {
        state.PauseTiming();
        auto request = scene.Fetched();
        const std::vector<std::uint8_t> copy = request->data();
        state.ResumeTiming();

        std::error_code gone;
        fs::remove(kz9::FirstUtil::OutDir + "bench/body.ab", gone);  // a new file on both sides
        ::sync();
        auto t0 = std::chrono::steady_clock::now();
        int result = scene.work->WriteHttpAsset(request, "bench/body.ab", scene.crc, nullptr, false, nullptr, false);
        const double stored = Since(t0);

        state.PauseTiming();
        if (result != 0) {
            state.SkipWithError("WriteHttpAsset did not store the body");
            break;
        }
        std::error_code ec;
        fs::remove(scene.root / "synced.ab", ec);  // a new file, as the store's temporary file is
        fs::remove(scene.root / "bare.ab", ec);
        ::sync();
        const double bareSynced = OneWrite(copy, (scene.root / "synced.ab").string(), true);
        ::sync();
        const double bare = OneWrite(copy, (scene.root / "bare.ab").string(), false);
        ::sync();
        if (bare < 0 || bareSynced < 0) {
            state.SkipWithError("baseline write failed");
            break;
        }
        project = std::min(project, stored);
        baseline = std::min(baseline, bare);
        synced = std::min(synced, bareSynced);
        state.ResumeTiming();
    }
    state.counters["WriteHttpAsset_ms"] = project * 1e3;
    state.counters["one_write_ms"] = baseline * 1e3;
    state.counters["one_write_fsync_ms"] = synced * 1e3;
    state.counters["time_ratio_vs_one_write"] = project / baseline;
    state.counters["ratio_vs_one_write_fsync"] = synced / project;
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kSize));
}
BENCHMARK(BM_WriteHttpAsset64MiB)->Name("Store64MiB/WriteHttpAsset_vs_write_fsync")->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
