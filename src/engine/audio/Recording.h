#pragma once
// A recorded mix read back from its WAV file (interleaved stereo floats), with the measures the
// demo's summary and the tests take of it.
#include <filesystem>
#include <vector>

namespace kz9::engine {

struct Recording {
    int rate = 0;
    std::vector<float> samples;  // left, right, left, ...

    // Throws AudioError naming the file when it is not a readable stereo sound file.
    static Recording Read(const std::filesystem::path& wav);

    double seconds() const { return rate ? static_cast<double>(samples.size()) / 2 / rate : 0; }
    // Root mean square over both channels (or one: 0 left, 1 right) between two times in seconds.
    double Rms(double from, double to) const;
    double RmsChannel(int channel, double from, double to) const;
    // The first time either channel's level passes `threshold`; -1 when it never does.
    double Onset(float threshold) const;
};

}  // namespace kz9::engine
