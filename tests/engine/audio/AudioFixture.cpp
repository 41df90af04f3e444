/*
 * Makes test sounds and bank folders on disk, and records the engine's mix for the audio tests. A
 * tone is encoded by libsndfile into a temporary file and returned as bytes, which a bank folder
 * then stores beside its manifest. The fixture opens the mixer on a WAV file, steps frames until
 * enough of the mix is recorded, and closes the mixer before reading the file back.
 */
#include "engine/audio/AudioFixture.h"

#include <sndfile.h>

#include <cmath>
#include <fstream>
#include <numbers>
#include <stdexcept>

#include "engine/audio/AudioSystem.h"
#include "support/TempDir.h"

namespace kz9::test {
namespace fs = std::filesystem;
using engine::AudioSystem;

std::vector<std::uint8_t> MakeSound(const Tone& t) {
    TempDir tmp;
    fs::path file = tmp / "tone";
    SF_INFO info{};
    info.samplerate = t.rate;
    info.channels = t.channels;
    info.format = t.format == SoundFormat::Wav    ? SF_FORMAT_WAV | SF_FORMAT_PCM_16
                  : t.format == SoundFormat::Flac ? SF_FORMAT_FLAC | SF_FORMAT_PCM_16
                                                  : SF_FORMAT_OGG | SF_FORMAT_VORBIS;
    SNDFILE* sf = sf_open(file.c_str(), SFM_WRITE, &info);
    if (!sf) throw std::runtime_error(std::string("cannot write a test sound: ") + sf_strerror(nullptr));
    // A frame holds one sample for each channel, interleaved, and all channels get the same sine:
    // 0.5 s at 44100 Hz is 22050 frames, and frame 3 of a stereo tone fills samples 6 and 7.
    auto frames = static_cast<std::size_t>(t.seconds * t.rate);
    std::vector<float> pcm(frames * static_cast<std::size_t>(t.channels));
    for (std::size_t i = 0; i < frames; ++i)
        for (int c = 0; c < t.channels; ++c)
            pcm[i * static_cast<std::size_t>(t.channels) + static_cast<std::size_t>(c)] =
                t.amplitude * static_cast<float>(std::sin(2 * std::numbers::pi * t.hz * static_cast<double>(i) / t.rate));
    sf_writef_float(sf, pcm.data(), static_cast<sf_count_t>(frames));
    // Closing writes out what is still buffered and completes the header, so the file may only be
    // read afterwards.
    sf_close(sf);
    return ReadBytes(file);
}

fs::path WriteBankFolder(const fs::path& dir, const std::string& manifest, const std::vector<BankFile>& files) {
    fs::create_directories(dir);
    std::ofstream(dir / "bank.json", std::ios::binary) << manifest;
    for (const auto& f : files) {
        fs::create_directories((dir / f.name).parent_path());
        std::ofstream out(dir / f.name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(f.bytes.data()), static_cast<std::streamsize>(f.bytes.size()));
    }
    return dir;
}

void AudioTest::SetUp() {
    // The base SetUp comes first, since the recording goes into the base fixture's data folder;
    // TearDown closes in the reverse order.
    EngineTest::SetUp();
    engine::AudioOptions o;
    o.wavPath = wavPath();
    AudioSystem::Open(o);
}

void AudioTest::TearDown() {
    AudioSystem::Close();
    EngineTest::TearDown();
}

double AudioTest::Now() const { return AudioSystem::Instance()->mixedSeconds(); }

void AudioTest::Play(double seconds) {
    // The small slack keeps a rounding error in the sum from costing one more frame.
    double until = Now() + seconds - 1e-9;
    while (Now() < until) StepFrames(1);
}

Mix AudioTest::Finish() {
    AudioSystem::Close();
    return Mix::Read(wavPath());
}

fs::path AudioTest::WriteToneBank() const {
    // The looped files hold whole cycles, 48 of 480 Hz and 60 of 600 Hz in 0.1 s, so the end meets
    // the start without a jump.
    return WriteBankFolder(dataDir() / "out" / "Banks" / "tones", R"({"events": [
        {"path": "event:/Tone/Loop", "file": "480.wav", "loop": true, "fadeOut": 0.5},
        {"path": "event:/Tone/Other", "file": "600.flac", "loop": true},
        {"path": "event:/Tone/Shot", "file": "shot.ogg"},
        {"path": "event:/Tone/Far", "file": "480.wav", "loop": true, "minDistance": 1, "maxDistance": 100}]})",
                           {{"480.wav", MakeSound({0.1, 480})},
                            {"600.flac", MakeSound({0.1, 600, 0.25f, 1, 48000, SoundFormat::Flac})},
                            {"shot.ogg", MakeSound({kShotSeconds, 480, 0.25f, 1, 48000, SoundFormat::Ogg})}});
}

}  // namespace kz9::test
