/*
 * Reads a stereo sound file through libsndfile into interleaved floats and measures level and
 * onset on them. Times in seconds become frame indices through the file's own rate, and frame i
 * sits at samples 2i and 2i+1.
 */
#include "engine/audio/Recording.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>

#include "engine/audio/AudioError.h"

namespace kz9::engine {

Recording Recording::Read(const std::filesystem::path& wav) {
    SF_INFO info{};
    SNDFILE* sf = sf_open(wav.c_str(), SFM_READ, &info);
    if (!sf) throw AudioError(wav.string() + ": " + sf_strerror(nullptr));
    Recording r;
    if (info.channels == 2 && info.frames > 0) {
        r.rate = info.samplerate;
        r.samples.resize(static_cast<std::size_t>(info.frames) * 2);
        // The header's frame count sizes the buffer, then the count really read trims it, so a
        // file cut short leaves no silent tail.
        r.samples.resize(static_cast<std::size_t>(sf_readf_float(sf, r.samples.data(), info.frames)) * 2);
    }
    int channels = info.channels;
    sf_close(sf);
    if (channels != 2) throw AudioError(wav.string() + ": not a stereo recording");
    return r;
}

double Recording::RmsChannel(int channel, double from, double to) const {
    // The range is half-open in frames: at 48000 Hz, 0.5 to 1.0 covers 24000 up to 47999. An empty
    // range measures 0.
    auto a = static_cast<std::size_t>(std::max(0.0, from) * rate);
    auto b = std::min(samples.size() / 2, static_cast<std::size_t>(std::max(0.0, to) * rate));
    if (b <= a) return 0;
    double sum = 0;
    for (std::size_t i = a; i < b; ++i) {
        double s = samples[i * 2 + static_cast<std::size_t>(channel)];
        sum += s * s;
    }
    return std::sqrt(sum / static_cast<double>(b - a));
}

double Recording::Rms(double from, double to) const {
    double l = RmsChannel(0, from, to), r = RmsChannel(1, from, to);
    // Averages the channels' power, not their levels: 0.6 and 0.8 give about 0.707.
    return std::sqrt((l * l + r * r) / 2);
}

double Recording::Onset(float threshold) const {
    for (std::size_t i = 0; i < samples.size(); ++i)
        if (std::fabs(samples[i]) > threshold) return static_cast<double>(i / 2) / rate;
    return -1;
}

}  // namespace kz9::engine
