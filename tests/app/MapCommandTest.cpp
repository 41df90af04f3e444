// kz9 map on the sample authoring data, as the README shows it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/assets/Picture.h"
#include "support/Kz9Command.h"
#include "support/TempDir.h"

namespace kz9 {
namespace {

const std::string kSamples = KZ9_SOURCE_DIR "/examples/authoring";
// Built from kSamples, which has to stay above it: strings at namespace scope are initialized in
// the order they are written in the file.
const std::string kData = kSamples + "/project/client/Assets";

std::shared_ptr<engine::Picture> ReadPicture(const std::filesystem::path& file) {
    auto bytes = test::ReadBytes(file);
    return engine::Picture::Decode(bytes);
}

TEST(MapCommand, GridPaintedWrittenAndDrawn) {
    test::TempDir dir;
    auto out = dir / "painted.txt";
    auto png = dir / "grid.png";
    // The brush starts at the given cell and grows towards higher columns and rows. Size 3 at
    // 28,28 covers 28 to 30, of which 28 and 29 lie in the grid; at column -1, row 5 it covers
    // columns -1 to 1 and rows 5 to 7. A stroke may thus begin outside the grid and is clipped to
    // it.
    auto r = test::RunKz9({"map", "grid", kSamples + "/blocks30.txt", "--brush", "3", "--paint", "28,28,1", "--paint",
                           "-1,5,3", "--write", out.string(), "--png", png.string(), "--palette",
                           kSamples + "/palette.png", "--cell-pixels", "4"});
    ASSERT_EQ(r.code, 0) << r.out;
    EXPECT_NE(r.out.find("grid 30x30, cell 0.5, 1 chunk(s) of 333 row(s), brush 3, 2 stroke(s)"), std::string::npos) << r.out;

    std::string codes = test::ReadFile(out);
    std::vector<std::vector<std::string>> rows;
    for (std::size_t p = 0; p < codes.size();) {
        auto nl = codes.find('\n', p);
        std::string line = codes.substr(p, nl - p);
        p = nl + 1;
        std::vector<std::string> cells;
        // The last cell has no comma behind it: find gives npos, substr takes the rest of the line
        // and the loop ends. "4,0,1" becomes three cells, and an empty line becomes one empty
        // cell, which the width check below refuses.
        for (std::size_t q = 0;;) {
            auto comma = line.find(',', q);
            cells.push_back(line.substr(q, comma - q));
            if (comma == std::string::npos) break;
            q = comma + 1;
        }
        rows.push_back(cells);
    }
    ASSERT_EQ(rows.size(), 30u);
    // ASSERT rather than EXPECT, because the fixed indexes up to 29 below are only valid in a full
    // 30 by 30 grid.
    for (auto& row : rows) ASSERT_EQ(row.size(), 30u);
    // The far corner: only the 2×2 cells inside the grid were painted.
    EXPECT_EQ(rows[28][28], "1");
    EXPECT_EQ(rows[29][29], "1");
    EXPECT_EQ(rows[27][28], "4");  // the grey rows, unpainted
    EXPECT_EQ(rows[28][27], "4");
    // The left edge: columns 0 and 1 of rows 5 to 7.
    EXPECT_EQ(rows[5][0], "3");
    EXPECT_EQ(rows[7][1], "3");
    EXPECT_EQ(rows[7][2], "0");
    EXPECT_EQ(rows[0][0], "2");  // untouched

    auto picture = ReadPicture(png);
    ASSERT_TRUE(picture);
    // 30 cells at 4 pixels each make 120 in both directions.
    EXPECT_EQ(picture->width(), 120);
    EXPECT_EQ(picture->height(), 120);
    // Rows are drawn bottom up: row 29 is the picture's top. Red at the painted corner.
    EXPECT_EQ(picture->PixelRGBA(29 * 4 + 1, 1), 0xDC322FFFu);
}

TEST(MapCommand, GridRefusesABadCodeFile) {
    test::TempDir dir;
    // Two faults on different lines: the test wants both reported from a single run, so reading
    // has to go on after the first. The first row sets the width of 3 that the last row is
    // measured against.
    auto bad = dir.Write("bad.txt", "0,0,0\n0,x,0\n0,0\n");
    auto r = test::RunKz9({"map", "grid", bad.string()});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.out.find(bad.string() + ":2: bad code \"x\""), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(bad.string() + ":3: row of 2 codes in a grid 3 wide"), std::string::npos) << r.out;
}

TEST(MapCommand, BadArgumentsAndFilesFailWithAReason) {
    test::TempDir dir;
    auto codes = dir.Write("codes.txt", "0,1\n2,3\n");
    auto map = dir.Write("map.txt", "map 101\n0,0,10001,0,0,0\n100,0,10001,0,0,0\n");
    const std::string png = (dir / "out.png").string();
    struct Case {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{"map", "grid", codes.string(), "--scale", "0"}, "--scale must be above 0"},
        {{"map", "grid", codes.string(), "--scale", "-0.5"}, "--scale must be above 0"},
        {{"map", "grid", codes.string(), "--png", png}, "--png needs --palette PNG"},
        {{"map", "grid", codes.string(), "--paint", "1,2"}, "--paint wants COLUMN,ROW,CODE, not \"1,2\""},
        {{"map", "grid", codes.string(), "--png", png, "--palette", codes.string()}, "is not a picture"},
        {{"map", "roguelike", map.string(), "--data-folder", kData, "--png", png},
         map.string() + ":3: column 100 is outside 0 to 99"},
    };
    for (const auto& c : cases) {
        auto r = test::RunKz9(c.args);
        // The code has to be exactly 1: a crash or a death by signal would also be a failure, but
        // not one that gives a reason.
        EXPECT_EQ(r.code, 1) << c.message << "\n" << r.out;
        EXPECT_NE(r.out.find(c.message), std::string::npos) << r.out;
    }
    // Several cases name this PNG as their output. It is checked once after all of them, so a
    // command that wrote the picture before finding its mistake would show here.
    EXPECT_FALSE(std::filesystem::exists(png));
}

TEST(MapCommand, RoguelikeMapDrawn) {
    test::TempDir dir;
    auto png = dir / "map.png";
    auto r = test::RunKz9({"map", "roguelike", kSamples + "/roguelike/map101.txt", "--data-folder", kData, "--png",
                           png.string()});
    ASSERT_EQ(r.code, 0) << r.out;
    EXPECT_NE(r.out.find("roguelike map 101: 18 cell(s)"), std::string::npos) << r.out;
    // The Chinese text asks the reader to check the configuration. Its absence means that no cell
    // of the sample map led to that complaint, which the exit code alone would not tell.
    EXPECT_EQ(r.out.find("请检查配置"), std::string::npos) << r.out;
    auto picture = ReadPicture(png);
    ASSERT_TRUE(picture);
    // Six columns of 64 and three rows, plus the lair raised by 90 above its row.
    EXPECT_EQ(picture->width(), 6 * 64 + 2);
    // From the bottom: two row steps of 64, the lift of 90, the 64 of the cell itself and 2 more,
    // 284 in all. The width above comes to 6 * 64 + 2 = 386.
    EXPECT_EQ(picture->height(), 2 * 64 + 90 + 64 + 2);
}

TEST(MapCommand, PickersListed) {
    auto r = test::RunKz9({"map", "pickers", "--data-folder", kData, "--map-id", "101"});
    ASSERT_EQ(r.code, 0) << r.out;
    // The blanks are part of the match. Two in front and two behind keep a short id such as 1 from
    // being found inside a longer one such as 101.
    for (const char* line : {"  1  主城", "  101  1010101  灰狼", "  1010001  0起点/1010001入口",
                             "  1010004  1007普通传送门入口/1010004石门", "  1010007  1010007铁笼"})
        EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
    EXPECT_EQ(r.out.find("清泉"), std::string::npos) << "another map's event";
}

}  // namespace
}  // namespace kz9
