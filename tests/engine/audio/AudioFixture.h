#pragma once
// What the audio tests share: sound files made on the spot (a sine of a given pitch and level, in
// WAV, FLAC or Ogg Vorbis) and bank folders.
// AudioTest records through the real OpenAL Soft mixer (loopback) into a WAV file in the test's
// writable folder, pumped by the test's frame loop.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/audio/Recording.h"
#include "support/EngineTest.h"

namespace kz9::test {

enum class SoundFormat { Wav, Flac, Ogg };

struct Tone {
    double seconds = 0.2;
    double hz = 440;
    float amplitude = 0.25f;
    int channels = 1;
    int rate = 48000;
    SoundFormat format = SoundFormat::Wav;
};
std::vector<std::uint8_t> MakeSound(const Tone& tone);

// Writes dir/bank.json (the manifest text as given) and the sound files, returns dir.
struct BankFile {
    std::string name;
    std::vector<std::uint8_t> bytes;
};
std::filesystem::path WriteBankFolder(const std::filesystem::path& dir, const std::string& manifest,
                                      const std::vector<BankFile>& files);

using Mix = engine::Recording;

class AudioTest : public EngineTest {
protected:
    void SetUp() override;
    void TearDown() override;

    std::filesystem::path wavPath() const { return dataDir() / "mix.wav"; }
    // Steps frames until `seconds` more of the mix are recorded.
    void Play(double seconds);
    // Time of the mix recorded so far.
    double Now() const;
    // Closes the mixer (finishing the file) and reads it.
    Mix Finish();

    // The bank "tones" in the writable folder's out/Banks/tones/:
    //   event:/Tone/Loop   looping 480 Hz at amplitude 0.25, fade-out 0.5 s
    //   event:/Tone/Other  looping 600 Hz at amplitude 0.25
    //   event:/Tone/Shot   0.2 s of 480 Hz, once
    //   event:/Tone/Far    as Loop, full volume up to 1 m and quieter up to 100 m
    static constexpr double kShotSeconds = 0.2;
    std::filesystem::path WriteToneBank() const;
};

}  // namespace kz9::test
