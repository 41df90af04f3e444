/*
 * Masks a script archive, or unmasks it, by XORing it with a generated stream. The transform
 * without constants fetches them from the settings on each call and passes them on. The archive
 * builder puts the seed before a copy of the data and runs the same transform, so writer and
 * reader need to agree only on the two constants.
 */
#include "engine/assets/ArchiveMask.h"

#include <limits>
#include <random>
#include <stdexcept>
#include <string>

#include "engine/core/BuildSettings.h"

namespace kz9::engine {
namespace {
std::uint32_t Setting32(const char* key) {
    long long v = BuildSettings::GetInt(key);
    if (v < 0 || v > static_cast<long long>(std::numeric_limits<std::uint32_t>::max()))
        throw std::runtime_error(std::string(key) + " must be an unsigned 32-bit number");
    return static_cast<std::uint32_t>(v);
}
}  // namespace

MaskConstants MaskConstants::FromSettings() {
    return {Setting32("assets.maskMultiplier"), Setting32("assets.maskIncrement")};
}

bool MaskData(std::span<std::uint8_t> bytes) { return MaskData(bytes, MaskConstants::FromSettings()); }

bool MaskData(std::span<std::uint8_t> bytes, const MaskConstants& k) {
    if (bytes.size() < kMaskSeedSize) return false;
    std::uint32_t s = std::uint32_t(bytes[0]) | std::uint32_t(bytes[1]) << 8 |
                      std::uint32_t(bytes[2]) << 16 | std::uint32_t(bytes[3]) << 24;
    const std::size_t n = bytes.size();
    std::size_t i = kMaskSeedSize;
    // Whole words first, then the tail.
    for (; i + 4 <= n; i += 4) {
        // The state steps before use, so the first word is masked with the seed's successor:
        // multiplier 5, increment 3 and seed 1 give 8.
        s = s * k.multiplier + k.increment;
        bytes[i] ^= std::uint8_t(s);
        bytes[i + 1] ^= std::uint8_t(s >> 8);
        bytes[i + 2] ^= std::uint8_t(s >> 16);
        bytes[i + 3] ^= std::uint8_t(s >> 24);
    }
    // In a 10-byte buffer the loop covers bytes 4 to 7, and bytes 8 and 9 take the low two bytes
    // of one further step.
    if (i < n) {
        s = s * k.multiplier + k.increment;
        for (unsigned b = 0; i < n; ++i, ++b) bytes[i] ^= std::uint8_t(s >> (8 * b));
    }
    return true;
}

std::vector<std::uint8_t> MaskArchive(std::span<const std::uint8_t> archive, std::uint32_t seed) {
    std::vector<std::uint8_t> out;
    out.reserve(archive.size() + kMaskSeedSize);
    for (int b = 0; b < 4; ++b) out.push_back(std::uint8_t(seed >> (8 * b)));
    out.insert(out.end(), archive.begin(), archive.end());
    // The result needs no check: out holds at least the four seed bytes.
    MaskData(out);
    return out;
}

std::vector<std::uint8_t> MaskArchive(std::span<const std::uint8_t> archive) {
    std::random_device rd;
    return MaskArchive(archive, static_cast<std::uint32_t>(rd()));
}

}  // namespace kz9::engine
