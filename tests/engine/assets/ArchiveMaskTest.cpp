/*
 * Checks the XOR mask laid over archive bytes against a plain byte-by-byte reference. The first
 * four bytes are the seed and stay readable; a generator started from them masks the rest, so a
 * second pass restores the input. The generator's constants come from the build settings, which
 * are shared state and must be reset after a change.
 */
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "engine/assets/ArchiveMask.h"
#include "engine/core/BuildSettings.h"

namespace kz9::engine {
namespace {

// The transform written out byte by byte, as the file format describes it.
std::vector<std::uint8_t> ReferenceMask(std::vector<std::uint8_t> b, std::uint32_t mul, std::uint32_t inc) {
    // The seed is read low byte first and needs at least four bytes. The cast keeps a high fourth
    // byte from shifting into the sign of an int.
    std::uint32_t s = b[0] | b[1] << 8 | b[2] << 16 | std::uint32_t(b[3]) << 24;
    for (std::size_t i = 4; i < b.size(); ++i) {
        // The state steps before its first use, at byte 4, and wraps modulo 2^32.
        if (i % 4 == 0) s = s * mul + inc;
        b[i] ^= static_cast<std::uint8_t>(s >> (8 * (i % 4)));
    }
    return b;
}

std::vector<std::uint8_t> Random(std::size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    std::vector<std::uint8_t> v(n);
    for (auto& b : v) b = static_cast<std::uint8_t>(rng());
    return v;
}

TEST(ArchiveMask, MatchesTheByteLoopKeepsTheSeedAndUndoesItself) {
    const auto k = MaskConstants::FromSettings();
    // The sizes cover a bare seed, tails of one and three bytes, and whole words.
    for (std::size_t n : {4u, 5u, 7u, 8u, 9u, 1023u, 4096u}) {
        auto input = Random(n, static_cast<unsigned>(n));
        auto masked = input;
        ASSERT_TRUE(MaskData(masked));
        EXPECT_EQ(masked, ReferenceMask(input, k.multiplier, k.increment)) << n;
        EXPECT_TRUE(std::equal(input.begin(), input.begin() + 4, masked.begin())) << "seed changed, n=" << n;
        if (n > 4) EXPECT_NE(masked, input) << n;
        MaskData(masked);
        EXPECT_EQ(masked, input) << n;
    }
}

TEST(ArchiveMask, ShortBufferIsLeftAlone) {
    std::vector<std::uint8_t> three{1, 2, 3};
    EXPECT_FALSE(MaskData(three));
    EXPECT_EQ(three, (std::vector<std::uint8_t>{1, 2, 3}));
}

TEST(ArchiveMask, WriterPutsTheSeedFirstAndMasksTheRest) {
    std::vector<std::uint8_t> archive{'P', 'K', 3, 4, 10, 20, 30, 40, 50};
    // The seed is stored low byte first, so 0x44 leads.
    auto out = MaskArchive(archive, 0x11223344u);
    ASSERT_EQ(out.size(), archive.size() + kMaskSeedSize);
    EXPECT_EQ(out[0], 0x44);
    EXPECT_EQ(out[3], 0x11);
    MaskData(out);
    EXPECT_TRUE(std::equal(archive.begin(), archive.end(), out.begin() + 4));
    // Two random seeds give two different files for the same archive.
    EXPECT_NE(MaskArchive(archive), MaskArchive(archive));
}

TEST(ArchiveMask, GeneratorConstantsComeFromTheBuildSettings) {
    auto input = Random(64, 3);
    auto withDefaults = input;
    MaskData(withDefaults);
    BuildSettings::Set("assets.maskMultiplier", "22695477");
    BuildSettings::Set("assets.maskIncrement", "1");
    auto withOther = input;
    MaskData(withOther);
    EXPECT_EQ(withOther, ReferenceMask(input, 22695477u, 1u));
    EXPECT_NE(withOther, withDefaults);
    // A negative constant is an error, not wrapped to unsigned.
    BuildSettings::Set("assets.maskIncrement", "-5");
    EXPECT_THROW(MaskData(withOther), std::runtime_error);
    BuildSettings::Reset();
}

}  // namespace
}  // namespace kz9::engine
