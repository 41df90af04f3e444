// kz9 bake grass: a description on disk becomes the blob the host reads; a description the blob
// cannot hold writes nothing and says why. The demo's checked-in blob is what its description bakes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "render/grass/GrassBake.h"
#include "render/grass/GrassTiles.h"
#include "support/Kz9Command.h"
#include "support/TempDir.h"

namespace kz9 {
namespace {

namespace fs = std::filesystem;

// Feeds small descriptions to the bake command and checks its exit code, its printed summary or
// error, and the file it leaves. The last test skips the command and bakes the demo's description
// in process, then compares the bytes with the committed blob. This helper opens in binary so that
// line ends reach the parser unchanged, and its temporary stream closes at the end of the
// statement, so the file is complete before the command reads it.
void Write(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

TEST(BakeGrassCommandTest, WritesTheBlobOfACsvOrJsonDescription) {
    test::TempDir dir;
    Write(dir.path() / "field.csv", "mesh,material,x,y,z,rx,ry,rz\n0,0,1,0,1,0,30,0\n0,1,6,0,1,0,0,0\n");
    // Describes the same two instances as the CSV but leaves out the first material and the second
    // rotation. The blobs can match only if omitted fields mean zero. The x positions 1 and 6 lie
    // 5 units apart, so they cannot share a 2-unit tile.
    Write(dir.path() / "field.json", R"({"tileSize": 2, "instances": [{"position": [1, 0, 1], "rotation": [0, 30, 0]},
                                       {"material": 1, "position": [6, 0, 1]}]})");
    const fs::path a = dir.path() / "a.bytes", b = dir.path() / "b.bytes";
    auto r = test::RunKz9({"bake", "grass", (dir.path() / "field.csv").string(), "--tile-size", "2", "--out", a.string()});
    ASSERT_EQ(r.code, 0) << r.out;
    EXPECT_NE(r.out.find("2 instances in 2 tiles of 2 units, 2 draw calls"), std::string::npos) << r.out;
    r = test::RunKz9({"bake", "grass", (dir.path() / "field.json").string(), "--out", b.string()});
    ASSERT_EQ(r.code, 0) << r.out;
    const auto blob = test::ReadBytes(a);
    EXPECT_EQ(blob, test::ReadBytes(b));
    std::string error;
    EXPECT_EQ(ReadTileRecords(blob, &error).size(), 2u);
    EXPECT_EQ(error, "");
}

TEST(BakeGrassCommandTest, RefusesWhatTheBlobCannotHold) {
    test::TempDir dir;
    Write(dir.path() / "far.csv", "mesh,material,x,y,z,rx,ry,rz\n0,0,1,0,1,0,0,0\n0,0,500,0,1,0,0,0\n");
    const fs::path out = dir.path() / "far.bytes";
    auto r = test::RunKz9({"bake", "grass", (dir.path() / "far.csv").string(), "--tile-size", "4", "--out", out.string()});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.out.find("instance at line 3: position x 500"), std::string::npos) << r.out;
    EXPECT_FALSE(fs::exists(out));
    // A CSV has no place for a tile size, so leaving out the option must be refused rather than
    // replaced by a default.
    r = test::RunKz9({"bake", "grass", (dir.path() / "far.csv").string(), "--out", out.string()});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.out.find("tile size must be above 0"), std::string::npos) << r.out;
    r = test::RunKz9({"bake", "grass", (dir.path() / "none.txt").string(), "--out", out.string()});
    EXPECT_EQ(r.code, 1);
}

TEST(BakeGrassCommandTest, TheDemoBlobIsWhatItsDescriptionBakes) {
    std::ifstream in(KZ9_SOURCE_DIR "/examples/demo/grass/field.csv", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    GrassDescription d = ParseGrassCsv(text.str());
    // Tile size and origin are not in the CSV. They must equal the options in the failure message
    // below, or following that advice would produce a different blob.
    d.tileSize = 4;
    d.origin = {-8, 0};
    EXPECT_EQ(BakeGrass(d).blob, test::ReadBytes(KZ9_SOURCE_DIR "/examples/demo/extra/grass.bytes"))
        << "bake it again: kz9 bake grass examples/demo/grass/field.csv --tile-size 4 --origin -8 0 "
           "--out examples/demo/extra/grass.bytes";
}

}  // namespace
}  // namespace kz9
