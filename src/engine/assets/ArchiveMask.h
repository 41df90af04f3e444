#pragma once
// Masked script archives: a 4-byte little-endian random seed followed by the archive, with every byte
// after the seed XORed with a 32-bit linear congruential stream started from that seed. The same
// transform masks and unmasks. The generator's constants are the build settings
// assets.maskMultiplier and assets.maskIncrement.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace kz9::engine {

inline constexpr std::size_t kMaskSeedSize = 4;

struct MaskConstants {
    std::uint32_t multiplier;
    std::uint32_t increment;
    static MaskConstants FromSettings();  // throws std::runtime_error on a bad setting
};

// Masks or unmasks in place; the first 4 bytes (the seed) never change. Returns false and leaves the
// buffer alone when it is shorter than 4 bytes.
bool MaskData(std::span<std::uint8_t> bytes);
bool MaskData(std::span<std::uint8_t> bytes, const MaskConstants& constants);

// The masking tool's writer: seed + archive, then the transform.
std::vector<std::uint8_t> MaskArchive(std::span<const std::uint8_t> archive, std::uint32_t seed);
std::vector<std::uint8_t> MaskArchive(std::span<const std::uint8_t> archive);  // random seed

}  // namespace kz9::engine
