/*
 * Checks the asset CRC-32 against zlib as the reference, then against fixed known values, so an
 * error shared with the reference call would still show. The tests also carry a running value from
 * one update to the next and pin down the text form of a checksum.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <random>
#include <string>
#include <vector>

#include "engine/assets/Crc32.h"

namespace kz9::engine {
namespace {

TEST(Crc32, MatchesZlibAcrossLengthsAndAlignments) {
    std::mt19937 rng(7);
    // Lengths around the vector widths of the accelerated code paths.
    for (std::size_t len : {0u, 1u, 3u, 15u, 16u, 17u, 63u, 64u, 65u, 255u, 256u, 1000u, 4099u, 65537u}) {
        // Three spare bytes leave room for the offsets 0 to 2: with len 65537 and off 2 the span
        // ends at byte 65539 of 65540.
        std::vector<std::uint8_t> data(len + 3);
        for (auto& b : data) b = static_cast<std::uint8_t>(rng());
        for (std::size_t off = 0; off < 3; ++off) {
            std::span<const std::uint8_t> s(data.data() + off, len);
            auto expected = static_cast<std::uint32_t>(crc32(0, s.data(), static_cast<uInt>(s.size())));
            EXPECT_EQ(Crc32(s), expected) << "len " << len << " offset " << off;
        }
    }
}

TEST(Crc32, KnownValuesAndIncrementalUpdate) {
    EXPECT_EQ(Crc32(std::string_view("123456789")), 0xCBF43926u);  // the ISO-HDLC check value
    EXPECT_EQ(Crc32(std::string_view("")), 0u);
    std::string_view whole = "The quick brown fox jumps over the lazy dog";
    auto* p = reinterpret_cast<const std::uint8_t*>(whole.data());
    // The result of one update is the start value of the next; 0 starts a new checksum.
    std::uint32_t c = Crc32Update(0, {p, 10});
    c = Crc32Update(c, {p + 10, whole.size() - 10});
    EXPECT_EQ(c, Crc32(whole));
    EXPECT_EQ(c, 0x414FA339u);
}

TEST(Crc32, TextIsLowerCaseWithoutLeadingZeros) {
    struct Case {
        std::uint32_t crc;
        const char* text;
    };
    for (auto [crc, text] : std::vector<Case>{
             {0x0000ABCDu, "abcd"}, {0u, "0"}, {0x0F00000Fu, "f00000f"}, {0xCBF43926u, "cbf43926"}}) {
        EXPECT_EQ(Crc32Text(crc), text);
    }
    EXPECT_EQ(Crc32Text(std::string_view("123456789")), "cbf43926");
}

}  // namespace
}  // namespace kz9::engine
