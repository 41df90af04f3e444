#pragma once
// Decoded PCM of one sound file: 16-bit interleaved samples, one or two channels. libsndfile reads
// the bytes in memory, so a sound inside a packed bank never touches the disk. WAV, FLAC and Ogg
// Vorbis are the formats banks use; anything else libsndfile reads is accepted too.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace kz9::engine {

struct SoundData {
    int channels = 0;
    int sampleRate = 0;
    std::vector<std::int16_t> samples;  // frames * channels

    std::size_t frames() const { return channels ? samples.size() / static_cast<std::size_t>(channels) : 0; }
    double seconds() const { return sampleRate ? static_cast<double>(frames()) / sampleRate : 0; }
};

// Throws AudioError starting with `name` when the bytes are not a sound file libsndfile reads, have
// no frames, or have more than two channels.
SoundData DecodeSound(std::span<const std::uint8_t> bytes, const std::string& name);

}  // namespace kz9::engine
