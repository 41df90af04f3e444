// Texture2D decodes through Picture: the same pixels (bottom row first), the same refusals.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/assets/Picture.h"
#include "engine/core/Color.h"
#include "engine/graphics/Texture.h"
#include "support/TempDir.h"

namespace kz9::test {
namespace {

using engine::Color32;
using engine::Picture;
using engine::Texture2D;

// Unpacks 0xRRGGBBAA, with each cast keeping the low byte: 0xff000080 becomes red 255, green 0,
// blue 0, alpha 128.
Color32 Rgba(std::uint32_t v) {
    return {std::uint8_t(v >> 24), std::uint8_t(v >> 16), std::uint8_t(v >> 8), std::uint8_t(v)};
}

TEST(TextureDecode, PngKeepsPictureRowsBottomFirst) {
    const std::uint32_t fill = 0x2040c0ff, corner = 0xff000080;  // corner: the picture's top-left
    auto png = MakePng(5, 3, fill, corner);
    auto picture = Picture::Decode(png);
    ASSERT_TRUE(picture);
    ASSERT_EQ(picture->PixelRGBA(0, 0), corner);

    // Starts at 1x1 so that the size checks prove LoadImage resizes the texture.
    Texture2D tex(1, 1);
    ASSERT_TRUE(tex.LoadImage(png.data(), png.size()));
    EXPECT_EQ(tex.width(), 5);
    EXPECT_EQ(tex.height(), 3);
    EXPECT_EQ(tex.GetPixel(0, 2), Rgba(corner));  // top row is the last one
    EXPECT_EQ(tex.GetPixel(0, 0), Rgba(fill));
    // The top-right pixel must be fill, so a picture mirrored left to right would fail here.
    EXPECT_EQ(tex.GetPixel(4, 2), Rgba(fill));
}

TEST(TextureDecode, JpegDecodes) {
    auto jpg = MakeJpeg(8, 4, 0x808080ff);
    Texture2D tex(1, 1);
    ASSERT_TRUE(tex.LoadImage(jpg.data(), jpg.size()));
    EXPECT_EQ(tex.width(), 8);
    EXPECT_EQ(tex.height(), 4);
    Color32 c = tex.GetPixel(3, 2);
    // JPEG is lossy, so the grey may be off by a few steps. It stores no alpha, so that must come
    // out as fully opaque.
    EXPECT_NEAR(c.r, 128, 4);
    EXPECT_EQ(c.a, 255);
}

TEST(TextureDecode, EncodedPngReadsBackAsThePicture) {
    auto png = MakePng(4, 2, 0x11223344, 0xaabbccdd);
    Texture2D tex(1, 1);
    ASSERT_TRUE(tex.LoadImage(png.data(), png.size()));
    // Loading puts the bottom row first, so encoding has to turn the rows back. The odd corner
    // pixel would show a missed flip, and the alphas 0x44 and 0xdd would show lost transparency.
    // Pixels are compared rather than file bytes, which may differ between encoders.
    std::string again = tex.EncodeToPNG();
    auto a = Picture::Decode(png);
    auto b = Picture::Decode({reinterpret_cast<const std::uint8_t*>(again.data()), again.size()});
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->pixels(), b->pixels());
}

TEST(TextureDecode, RefusesWhatPictureRefusesAndKeepsItsPixels) {
    auto png = MakePng(6, 6, 0x00ff00ff, 0x00ff00ff);
    // A PNG's signature and header chunk take 8 + 25 = 33 bytes, so 40 bytes keep a valid header
    // but no pixel data.
    std::vector<std::uint8_t> truncated(png.begin(), png.begin() + 40);
    const std::string text = "not a picture at all";
    const struct {
        const char* what;
        std::vector<std::uint8_t> bytes;
    } cases[] = {
        {"empty", {}},
        {"truncated png", truncated},
        {"text", {text.begin(), text.end()}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string error;
        EXPECT_FALSE(Picture::Decode(c.bytes, {}, &error));
        EXPECT_FALSE(error.empty());

        Texture2D tex(2, 3);
        // A marker pixel, to show that a refused load leaves the old contents as well as the old
        // size.
        tex.SetPixel(1, 1, Color32(9, 8, 7, 6));
        EXPECT_FALSE(tex.LoadImage(c.bytes.data(), c.bytes.size()));
        EXPECT_EQ(tex.width(), 2);
        EXPECT_EQ(tex.height(), 3);
        EXPECT_EQ(tex.GetPixel(1, 1), Color32(9, 8, 7, 6));
    }
    Texture2D tex(2, 2);
    // A null pointer must be refused even when the size claims 10 bytes.
    EXPECT_FALSE(tex.LoadImage(nullptr, 10));
}

}  // namespace
}  // namespace kz9::test
