// 64 one-shots started in one frame, as a busy battle screen does: FmodUtil.PlayOneShot (event
// lookup, instance, placement, start, release) beside the bare OpenAL calls that play a prepared
// buffer on a new source, on the same loopback mixer in the same run. Between iterations the mix
// advances untimed until every voice has ended and been freed.
#define AL_ALEXT_PROTOTYPES
#include <AL/al.h>
#include <AL/alc.h>
#include <benchmark/benchmark.h>
#include <sndfile.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include "engine/audio/AudioSystem.h"
#include "engine/audio/SoundBank.h"
#include "scripting/FmodUtil.h"

namespace {
namespace fs = std::filesystem;
using kz9::engine::AudioSystem;

constexpr int kShots = 64;
constexpr double kShotSeconds = 0.05;

// A loopback mixer with a bank of one short mono shot, made once for the whole run.
struct Setup {
    ALuint rawBuffer = 0;
    Setup() {
        fs::path dir = fs::temp_directory_path() / ("kz9-audio-bench-" + std::to_string(::getpid()));
        fs::create_directories(dir);
        SF_INFO info{};
        info.samplerate = 48000;
        info.channels = 1;
        info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
        std::vector<short> pcm(static_cast<std::size_t>(kShotSeconds * 48000));
        for (std::size_t i = 0; i < pcm.size(); ++i) pcm[i] = static_cast<short>(4000 * std::sin(i * 0.06));
        SNDFILE* f = sf_open((dir / "shot.wav").c_str(), SFM_WRITE, &info);
        sf_writef_short(f, pcm.data(), static_cast<sf_count_t>(pcm.size()));
        sf_close(f);
        std::ofstream(dir / "bank.json") << R"({"events": [{"path": "event:/Bench/Shot", "file": "shot.wav"}]})";

        kz9::engine::AudioOptions o;
        o.output = kz9::engine::AudioOutput::Loopback;
        auto& audio = AudioSystem::Open(o);
        audio.LoadBank(kz9::engine::SoundBank::Open(dir, "bench"), true);
        fs::remove_all(dir);

        alGenBuffers(1, &rawBuffer);
        alBufferData(rawBuffer, AL_FORMAT_MONO16, pcm.data(), static_cast<ALsizei>(pcm.size() * sizeof(short)), 48000);
    }
    ~Setup() {
        if (AudioSystem::Instance()) alDeleteBuffers(1, &rawBuffer);
    }
};

Setup& Mixer() {
    static Setup s;
    return s;
}

void FmodUtilFrame() {
    for (int i = 0; i < kShots; ++i)
        kz9::FmodUtil::PlayOneShot("event:/Bench/Shot", 0.5f, glm::vec3(static_cast<float>(i % 8), 0, static_cast<float>(i / 8)));
}

void OpenAlFrame(std::vector<ALuint>& sources) {
    sources.resize(kShots);
    for (int i = 0; i < kShots; ++i) {
        ALuint& s = sources[static_cast<std::size_t>(i)];
        alGenSources(1, &s);
        alSourcei(s, AL_BUFFER, static_cast<ALint>(Mixer().rawBuffer));
        alSource3f(s, AL_POSITION, static_cast<float>(i % 8), 0, -static_cast<float>(i / 8));
        alSourcef(s, AL_GAIN, 0.5f);
        alSourcePlay(s);
    }
}

// Lets every voice end: the host's are freed by its own collection, the bare ones deleted here.
void Drain(std::vector<ALuint>* sources = nullptr) {
    AudioSystem::Instance()->Advance(kShotSeconds + 0.01);
    if (!sources) return;
    alDeleteSources(static_cast<ALsizei>(sources->size()), sources->data());
    sources->clear();
}

void BM_FmodUtilOneShots(benchmark::State& state) {
    Mixer();
    for (auto _ : state) {
        FmodUtilFrame();
        state.PauseTiming();
        Drain();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kShots);
    state.counters["per_event"] = benchmark::Counter(static_cast<double>(state.iterations() * kShots),
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FmodUtilOneShots)->Name("OneShots64/FmodUtil_PlayOneShot")->Unit(benchmark::kMicrosecond);

void BM_OpenAlOneShots(benchmark::State& state) {
    Mixer();
    std::vector<ALuint> sources;
    for (auto _ : state) {
        OpenAlFrame(sources);
        state.PauseTiming();
        Drain(&sources);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kShots);
    state.counters["per_event"] = benchmark::Counter(static_cast<double>(state.iterations() * kShots),
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_OpenAlOneShots)->Name("OneShots64/OpenAL_source_play")->Unit(benchmark::kMicrosecond);

// Both in each iteration, so the ratio holds on a noisy machine: host cost over the bare calls.
void BM_OneShotsSideBySide(benchmark::State& state) {
    Mixer();
    std::vector<ALuint> sources;
    double host = 0, raw = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        FmodUtilFrame();
        auto t1 = std::chrono::steady_clock::now();
        OpenAlFrame(sources);
        auto t2 = std::chrono::steady_clock::now();
        host += std::chrono::duration<double>(t1 - t0).count();
        raw += std::chrono::duration<double>(t2 - t1).count();
        state.PauseTiming();
        Drain(&sources);
        state.ResumeTiming();
    }
    double events = static_cast<double>(state.iterations()) * kShots;
    state.counters["host_us_per_event"] = host / events * 1e6;
    state.counters["openal_us_per_event"] = raw / events * 1e6;
    state.counters["host_over_openal"] = raw > 0 ? host / raw : 0;
}
BENCHMARK(BM_OneShotsSideBySide)->Name("OneShots64/side_by_side")->Unit(benchmark::kMicrosecond);

}  // namespace
