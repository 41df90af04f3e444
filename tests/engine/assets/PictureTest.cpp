// The picture decoder: PNG through libpng, JPEG through libjpeg-turbo, the pixel budget read from the
// header, and a reason for every failure.
#include <gtest/gtest.h>

#include <jpeglib.h>
#include <zlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/assets/Picture.h"
#include "engine/console/Console.h"
#include "engine/core/BuildSettings.h"
#include "engine/graphics/Texture.h"
#include "support/TempDir.h"

namespace kz9::engine {
namespace {

// The tests share process-wide state: the budget setting, and the console's echo and log. Settings
// are reset at both ends of a test, so a budget set in one can't reach the next, and the log
// starts empty because warnings are looked up in it.
class PictureTest : public ::testing::Test {
protected:
    void SetUp() override {
        BuildSettings::Reset();
        Console::SetEcho(false);
        Console::Clear();
    }
    void TearDown() override {
        BuildSettings::Reset();
        Console::SetEcho(true);
    }
};

// Appends v with the highest byte first, as PNG wants its numbers: 8000 is 0x1F40 and goes out as
// 00 00 1F 40.
void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<std::uint8_t>(v >> s));
}

// A PNG of the given header size whose only pixel data is one empty row: a small file that asks for
// a large picture.
std::vector<std::uint8_t> PngClaiming(std::uint32_t width, std::uint32_t height) {
    std::vector<std::uint8_t> out{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    auto chunk = [&](const char* type, std::vector<std::uint8_t> body) {
        // A chunk's length counts the body alone, while its CRC covers the four type letters and
        // the body, hence the joined copy in typed.
        Put32(out, static_cast<std::uint32_t>(body.size()));
        std::vector<std::uint8_t> typed(type, type + 4);
        typed.insert(typed.end(), body.begin(), body.end());
        out.insert(out.end(), typed.begin(), typed.end());
        Put32(out, static_cast<std::uint32_t>(crc32(0, typed.data(), static_cast<uInt>(typed.size()))));
    };
    std::vector<std::uint8_t> ihdr;
    Put32(ihdr, width);
    Put32(ihdr, height);
    ihdr.insert(ihdr.end(), {8, 6, 0, 0, 0});  // 8-bit RGBA
    chunk("IHDR", ihdr);
    // One filter byte and 16 RGBA pixels make 65 bytes. z starts at zlib's worst-case size, and
    // compress puts the real length in zn, so z has to be cut to it before it becomes the chunk
    // body.
    std::vector<std::uint8_t> row(1 + 4 * 16, 0), z(compressBound(static_cast<uLong>(row.size())));
    uLongf zn = static_cast<uLongf>(z.size());
    compress(z.data(), &zn, row.data(), static_cast<uLong>(row.size()));
    z.resize(zn);
    chunk("IDAT", z);
    chunk("IEND", {});
    return out;
}

// A JPEG header claiming the given size (its SOF0), without scan data.
std::vector<std::uint8_t> JpegClaiming(int width, int height) {
    auto jpeg = test::MakeJpeg(8, 8, 0x808080FFu);
    // Starts after the two-byte start marker and looks for FF C0. Two length bytes and the sample
    // precision follow it, so the height is at i + 5 and the width at i + 7, high byte first: 8000
    // becomes 1F 40.
    for (std::size_t i = 2; i + 9 < jpeg.size(); ++i)
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0) {
            jpeg[i + 5] = static_cast<std::uint8_t>(height >> 8), jpeg[i + 6] = static_cast<std::uint8_t>(height);
            jpeg[i + 7] = static_cast<std::uint8_t>(width >> 8), jpeg[i + 8] = static_cast<std::uint8_t>(width);
            break;
        }
    return jpeg;
}

// An 8x8 CMYK JPEG (with its Adobe marker, as libjpeg writes it) of one stored ink value.
std::vector<std::uint8_t> CmykJpeg(std::uint8_t c, std::uint8_t m, std::uint8_t y, std::uint8_t k) {
    jpeg_compress_struct cinfo;
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    unsigned char* buf = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &buf, &size);
    cinfo.image_width = 8;
    cinfo.image_height = 8;
    cinfo.input_components = 4;
    cinfo.in_color_space = JCS_CMYK;
    // The defaults depend on in_color_space, so it has to be set before this call, and the quality
    // after it.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 95, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<std::uint8_t> row;
    for (int x = 0; x < 8; ++x) row.insert(row.end(), {c, m, y, k});
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&cinfo, &r, 1);
    }
    jpeg_finish_compress(&cinfo);
    // The buffer address and size are final only after jpeg_finish_compress. libjpeg allocated the
    // buffer with malloc and leaves it to the caller, hence the copy and then free.
    std::vector<std::uint8_t> out(buf, buf + size);
    jpeg_destroy_compress(&cinfo);
    std::free(buf);
    return out;
}

TEST_F(PictureTest, DecodesPngAndJpegAsTopDownRgba) {
    auto png = Picture::Decode(test::MakePng(3, 2, 0x00FF00FFu, 0xFF0000FFu), "p");
    ASSERT_TRUE(png);
    EXPECT_EQ(png->width(), 3);
    EXPECT_EQ(png->height(), 2);
    EXPECT_EQ(png->pixels().size(), 3u * 2 * 4);
    // Different colours at opposite corners show a wrong row order, and also fix the layout of the
    // value: red in the top byte, alpha in the lowest.
    EXPECT_EQ(png->PixelRGBA(0, 0), 0xFF0000FFu);  // the top-left corner
    EXPECT_EQ(png->PixelRGBA(2, 1), 0x00FF00FFu);
    auto jpeg = Picture::Decode(test::MakeJpeg(8, 8, 0x808080FFu), "j");
    ASSERT_TRUE(jpeg);
    EXPECT_EQ(jpeg->width(), 8);
    std::uint32_t px = jpeg->PixelRGBA(4, 4);
    EXPECT_NEAR(static_cast<int>(px >> 24), 0x80, 3);
    EXPECT_EQ(px & 0xFF, 0xFFu);  // opaque
}

TEST_F(PictureTest, CmykJpegsComeOutAsRgb) {
    struct Case {
        // Stored inks are inverted, 255 meaning no ink, so each colour is ink times black over
        // 255: {255, 255, 255, 128} gives 255 * 128 / 255 = 128, which is 0x80 in all three
        // channels.
        std::uint8_t c, m, y, k;
        std::uint32_t rgba;
    } cases[] = {{255, 0, 0, 255, 0xFF0000FFu}, {255, 255, 255, 128, 0x808080FFu}, {0, 0, 0, 255, 0x000000FFu}};
    for (auto& c : cases) {
        std::string why;
        auto p = Picture::Decode(CmykJpeg(c.c, c.m, c.y, c.k), "cmyk", &why);
        ASSERT_TRUE(p) << why;
        const std::uint32_t px = p->PixelRGBA(3, 3);
        for (int shift : {24, 16, 8})
            EXPECT_NEAR(static_cast<int>((px >> shift) & 0xFF), static_cast<int>((c.rgba >> shift) & 0xFF), 3)
                << std::hex << px << " for " << c.rgba;
        EXPECT_EQ(px & 0xFF, 0xFFu);
    }
}

// The inputs that broke the former decoder, and other bad data: each fails with a reason.
TEST_F(PictureTest, BadDataFailsWithAReason) {
    std::vector<std::pair<std::string, std::vector<std::uint8_t>>> cases = {
        {"empty", {}},
        {"text", {'n', 'o', 't', ' ', 'a', ' ', 'p', 'i', 'c'}},
        {"PNG signature only", {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}},
        {"JPEG start only", {0xFF, 0xD8, 0xFF}},
    };
    for (auto& e : std::filesystem::directory_iterator(KZ9_SOURCE_DIR "/fuzz/regressions/picture"))
        cases.emplace_back(e.path().filename().string(), test::ReadBytes(e.path()));
    // Four cases are written above, so this also demands at least three files from the regression
    // folder; an empty folder would not go unnoticed.
    ASSERT_GE(cases.size(), 7u);
    for (auto& [name, bytes] : cases) {
        std::string why;
        auto p = Picture::Decode(bytes, name, &why);
        EXPECT_FALSE(p) << name;
        EXPECT_FALSE(why.empty()) << name;
        Texture2D t(5, 5);
        EXPECT_FALSE(t.LoadImage(bytes.data(), bytes.size())) << name;
        EXPECT_EQ(t.width(), 5) << name;  // unchanged
    }
}

TEST_F(PictureTest, PicturesAboveTheBudgetAreRefusedFromTheHeader) {
    // 4096 * 4096 is the 16777216 named in the messages below, while 8000 * 8000 is already
    // 64000000.
    EXPECT_EQ(Picture::PixelBudget(), 4096LL * 4096);
    // 8000x8000 and larger pictures from files of a few hundred bytes.
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
    } cases[] = {{"png 8000x8000", PngClaiming(8000, 8000)},
                 {"png 1000000x1000000", PngClaiming(1000000, 1000000)},
                 {"jpeg 8000x8000", JpegClaiming(8000, 8000)},
                 {"jpeg 60000x60000", JpegClaiming(60000, 60000)}};
    for (auto& c : cases) {
        Console::Clear();
        std::string why;
        EXPECT_FALSE(Picture::Decode(c.bytes, c.name, &why)) << c.name;
        EXPECT_NE(why.find("above the pixel budget of 16777216 pixels"), std::string::npos) << c.name << ": " << why;
        EXPECT_TRUE(Console::Contains(LogChannel::Warning, std::string("picture '") + c.name + "'")) << c.name;
    }
    // The budget is a setting; a picture exactly at it decodes.
    BuildSettings::Set("assets.maxPicturePixels", "48");
    std::string why;
    EXPECT_TRUE(Picture::Decode(test::MakePng(8, 6, 0xFFu, 0xFFu), "at", &why)) << why;
    // 7 * 7 is 49, one pixel over. The JPEG then fails with 64 pixels and fills why again, which
    // is why the message checked last speaks of 8x8.
    EXPECT_FALSE(Picture::Decode(test::MakePng(7, 7, 0xFFu, 0xFFu), "above", &why));
    EXPECT_FALSE(Picture::Decode(test::MakeJpeg(8, 8, 0xFFu), "above", &why));
    EXPECT_NE(why.find("8x8, above the pixel budget of 48"), std::string::npos) << why;
}

}  // namespace
}  // namespace kz9::engine
