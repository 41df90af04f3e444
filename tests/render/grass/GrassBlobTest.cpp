// The baked grass blob: what the baker writes decodes to the matrices of its description, and the
// decoder refuses damaged and inflated blobs record by record, keeping what came before.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtx/euler_angles.hpp>

#include "render/grass/GrassBake.h"
#include "render/grass/GrassTiles.h"

namespace kz9 {
namespace {

// The object-to-world matrix of a plant as the engine places objects: translation, rotation about
// z, then x, then y (degrees), scale; w / 255 in the bottom-right element.
glm::mat4 Expected(const PlantInstance& p) {
    // The product is Ry * Rx * Rz, so a vector is turned about z first although y is named first.
    glm::mat4 r = glm::eulerAngleYXZ(glm::radians(p.rotation.y), glm::radians(p.rotation.x), glm::radians(p.rotation.z));
    glm::mat4 m = glm::translate(glm::mat4(1), p.position) * r * glm::scale(glm::mat4(1), p.scale);
    // Set after the product, which leaves 1 in this element; 128, for instance, becomes about
    // 0.502.
    m[3][3] = static_cast<float>(p.w) / 255.f;
    return m;
}

::testing::AssertionResult Near(const glm::mat4& got, const glm::mat4& want, float tol) {
    // Stops at the first element outside the tolerance and names it by column, then row, as glm
    // indexes.
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            if (std::abs(got[c][r] - want[c][r]) > tol)
                return ::testing::AssertionFailure() << "element [" << c << "][" << r << "] " << got[c][r] << " vs "
                                                     << want[c][r];
    return ::testing::AssertionSuccess();
}

// The defaults are a plant without rotation, at unit scale, whose w of 255 decodes to 1.
PlantInstance Plant(int mesh, int mat, glm::vec3 pos, glm::vec3 rot = {0, 0, 0}, glm::vec3 scale = {1, 1, 1}, int w = 255) {
    PlantInstance p;
    p.mesh = mesh;
    p.material = mat;
    p.position = pos;
    p.rotation = rot;
    p.scale = scale;
    p.w = w;
    return p;
}

// Tiles are 10 units wide unless told otherwise, and the tile counts and centres expected below
// rest on that.
std::vector<std::uint8_t> Bake(std::vector<PlantInstance> plants, float tile = 10) {
    GrassDescription d;
    d.tileSize = tile;
    d.instances = std::move(plants);
    return BakeGrass(d).blob;
}

// Copies the bytes in the machine's own order. It uses memcpy because the fields are not aligned:
// the first instance count, for example, lies at offset 10. The caller must leave four bytes from
// there on.
void Put32(std::vector<std::uint8_t>& b, std::size_t at, std::int32_t v) { std::memcpy(&b[at], &v, 4); }

TEST(GrassBlobTest, BakedBlobDecodesToTheMatricesOfItsDescription) {
    const std::vector<PlantInstance> plants = {
        Plant(0, 0, {1.25f, 0.5f, 2.5f}),
        Plant(0, 0, {3, 0, 4}, {0, 90, 0}, {1, 2, 1}, 0),
        Plant(1, 2, {5, 0.25f, 5}, {30, 45.5f, -20}, {0.5f, 1.5f, 0.75f}, 128),
        Plant(0, 0, {-7.5f, 1, 3}, {-10, 200, 170}, {2, 2, 2}, 1),            // another tile (x < 0)
        Plant(1, 2, {12, -3, -14}, {0, -33.3f, 5}, {1, 0.25f, 1}, 77),       // another tile again
        Plant(0, 0, {8, 0, 9}, {12.34f, 0, 0}, {1.001f, 1, 1}),
    };
    const auto blob = Bake(plants);
    std::string error;
    // This step finds the tiles and their draw calls; the matrices come later, tile by tile, from
    // DecodeTile.
    auto tiles = ReadTileRecords(blob, &error);
    EXPECT_EQ(error, "");
    ASSERT_EQ(tiles.size(), 3u);
    // Tiles in z, then x order: (z -2, x 1), (z 0, x -1), (z 0, x 0).
    EXPECT_EQ(tiles[0].pos, glm::vec3(15, -3, -15));
    // Tile indices round down, not towards zero: x = -7.5 falls in tile -1, whose centre is (-1 +
    // 0.5) * 10 = -5. The height is the mean of the tile's plants, here the single plant's 1.
    EXPECT_EQ(tiles[1].pos, glm::vec3(-5, 1, 5));
    EXPECT_NEAR(tiles[2].pos.y, (0.5f + 0 + 0.25f + 0) / 4, 1e-6);

    // Every plant comes back, in the order described within its mesh/material pair.
    std::vector<std::pair<std::uint16_t, glm::mat4>> decoded;
    for (auto& t : tiles) {
        // A non-zero init marks a tile whose instances still wait in the blob. DecodeTile needs
        // the same blob again and clears the mark when it succeeds.
        EXPECT_NE(t.init, 0);
        ASSERT_TRUE(DecodeTile(blob, t, &error)) << error;
        EXPECT_EQ(t.init, 0);
        for (auto& dc : t.drawcalls) {
            EXPECT_EQ(dc.num, static_cast<int>(dc.matrices.size()));
            for (auto& m : dc.matrices) decoded.emplace_back(dc.key(), m);
        }
    }
    ASSERT_EQ(decoded.size(), plants.size());
    // Order of the blob: tile (z -2, x 1) = plant 4; tile (z 0, x -1) = plant 3; tile (0, 0) = plants 0, 1, 5, then 2.
    const int order[] = {4, 3, 0, 1, 5, 2};
    for (std::size_t i = 0; i < decoded.size(); ++i) {
        const PlantInstance& p = plants[static_cast<std::size_t>(order[i])];
        SCOPED_TRACE("plant " + std::to_string(order[i]));
        // The key packs the mesh into the high byte and the material into the low one: mesh 1 with
        // material 2 gives 258.
        EXPECT_EQ(decoded[i].first, p.mesh << 8 | p.material);
        // The blob holds rounded integers, not floats, so the matrices match within a tolerance.
        EXPECT_TRUE(Near(decoded[i].second, Expected(p), 2e-3f));
    }
    // The per-instance value: 255 gives exactly 1, 0 gives 0.
    EXPECT_EQ(decoded[2].second[3][3], 1.f);
    // By the order table, places 2 and 3 of the decoded list are plants 0 and 1, which were given
    // w 255 and 0.
    EXPECT_EQ(decoded[3].second[3][3], 0.f);
}

TEST(GrassBlobTest, CsvAndJsonDescribeTheSameBlob) {
    // The comment line and the blank line must be skipped, or the two blobs would differ. The
    // second JSON plant leaves out its material and must get the 0 that the CSV spells out.
    const std::string csv =
        "# two plants\n"
        "mesh,material,x,y,z,rx,ry,rz,sx,sy,sz,w\n"
        "0,1,1.5,0,2,0,45,0,1,1.25,1,200\n"
        "\n"
        "2,0,-3,0.5,4,10,0,-5,0.5,0.5,0.5,0\n";
    const std::string json = R"({"tileSize": 4, "instances": [
        {"mesh": 0, "material": 1, "position": [1.5, 0, 2], "rotation": [0, 45, 0], "scale": [1, 1.25, 1], "w": 200},
        {"mesh": 2, "position": [-3, 0.5, 4], "rotation": [10, 0, -5], "scale": [0.5, 0.5, 0.5], "w": 0}]})";
    GrassDescription a = ParseGrassCsv(csv);
    // The CSV text has no place for a tile size, so it is set by hand to the 4 of the JSON.
    a.tileSize = 4;
    EXPECT_EQ(BakeGrass(a).blob, BakeGrass(ParseGrassJson(json)).blob);
    // Optional columns take their defaults.
    auto d = ParseGrassCsv("x,y,z,rx,ry,rz,mesh,material\n1,2,3,0,0,0,4,5\n");
    ASSERT_EQ(d.instances.size(), 1u);
    EXPECT_EQ(d.instances[0].scale, glm::vec3(1));
    EXPECT_EQ(d.instances[0].w, 255);
    // Here mesh is the seventh column and above it was the first, so columns must be found by
    // their header names.
    EXPECT_EQ(d.instances[0].mesh, 4);
}

TEST(GrassBlobTest, ThePairsOfOneTileSplitAt1023) {
    std::vector<PlantInstance> plants;
    // The plants run from x = 0 to 1.499, well inside one tile of 10, so the split can come only
    // from their number: 1500 = 1023 + 477.
    for (int i = 0; i < 1500; ++i) plants.push_back(Plant(0, 0, {0.001f * i, 0, 1}));
    auto blob = Bake(plants);
    auto tiles = ReadTileRecords(blob);
    ASSERT_EQ(tiles.size(), 1u);
    ASSERT_EQ(tiles[0].drawcalls.size(), 2u);
    EXPECT_EQ(tiles[0].drawcalls[0].num, 1023);
    EXPECT_EQ(tiles[0].drawcalls[1].num, 477);
    // Both parts keep the same mesh and material; a key may therefore occur more than once in a
    // tile.
    EXPECT_EQ(tiles[0].drawcalls[0].key(), tiles[0].drawcalls[1].key());
}

TEST(GrassBlobTest, TheBakerRefusesWhatTheBlobCannotHold) {
    // Each case breaks one limit. Position 400 in hundredths and scale 40 in thousandths both come
    // to 40000, above the 32767 of an int16.
    struct Case {
        const char* what;
        PlantInstance plant;
        float tile;
        const char* message;
    };
    const Case cases[] = {
        {"position beyond int16 hundredths", Plant(0, 0, {400, 0, 0}), 10, "position x"},
        {"scale beyond int16 thousandths", Plant(0, 0, {0, 0, 0}, {0, 0, 0}, {1, 40, 1}), 10, "scale y"},
        {"mesh index beyond a byte", Plant(256, 0, {0, 0, 0}), 10, "mesh index"},
        {"material index below 0", Plant(0, -1, {0, 0, 0}), 10, "material index"},
        {"w beyond a byte", Plant(0, 0, {0, 0, 0}, {0, 0, 0}, {1, 1, 1}, 300), 10, "w 300"},
        {"tile size 0", Plant(0, 0, {0, 0, 0}), 0, "tile size"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        GrassDescription d;
        d.tileSize = c.tile;
        d.instances = {c.plant};
        try {
            BakeGrass(d);
            // Reached only when BakeGrass returns without throwing.
            ADD_FAILURE() << "baked";
        } catch (const GrassBakeError& e) {
            // The message must name the offending field, so a refusal for another reason does not
            // pass.
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
    // Rotations about x and z wrap into the 16-bit range instead of failing.
    EXPECT_NO_THROW(Bake({Plant(0, 0, {0, 0, 0}, {350, 0, -720})}));
    EXPECT_THROW(ParseGrassCsv("mesh,material,x\n0,0,1\n"), GrassBakeError);       // columns missing
    // The header is complete here, so the refusal comes from the letter in the x column.
    EXPECT_THROW(ParseGrassCsv("mesh,material,x,y,z,rx,ry,rz\n0,0,a,0,0,0,0,0\n"), GrassBakeError);
    EXPECT_THROW(ParseGrassJson("[1, 2]"), GrassBakeError);
}

// A blob of two whole tiles (two pairs in the first), to damage in the cases below.
class DamagedBlobTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The plants at x 1, 2 and 3 share the first tile, with two of them in pair (0, 0) and one
        // in pair (0, 1); the plant at x 15 makes the second tile.
        blob = Bake({Plant(0, 0, {1, 0, 1}), Plant(0, 1, {2, 0, 2}), Plant(0, 0, {3, 0, 3}), Plant(1, 0, {15, 0, 1})});
        auto tiles = ReadTileRecords(blob);
        ASSERT_EQ(tiles.size(), 2u);
        // Has to be read before any DecodeTile, which sets init to 0.
        second = static_cast<std::size_t>(tiles[0].init);  // the second record starts where the first ends
    }
    // Offsets in the first record: n at 4, descriptors from 5, centre after them, then L.
    static constexpr std::size_t kFirstDescriptor = 5;
    // The 5 bytes are the tile count and n, followed by two descriptors of 9 bytes and a centre of
    // three floats, so L lies at 35 and the instances start at 39.
    static constexpr std::size_t kFirstLength = 5 + 9 * 2 + 12;
    static constexpr std::size_t kFirstInstances = kFirstLength + 4;
    std::vector<std::uint8_t> blob;
    std::size_t second = 0;
};

TEST_F(DamagedBlobTest, EveryTruncationKeepsTheWholeTilesBeforeIt) {
    // With three instances of 22 bytes the first record ends at 39 + 66 = 105. A cut exactly there
    // keeps one whole tile but still reports an error, because the head counts two.
    for (std::size_t n = 0; n < blob.size(); ++n) {
        std::vector<std::uint8_t> cut(blob.begin(), blob.begin() + static_cast<std::ptrdiff_t>(n));
        std::string error;
        auto tiles = ReadTileRecords(cut, &error);
        EXPECT_NE(error, "") << n;
        EXPECT_EQ(tiles.size(), n >= second ? 1u : 0u) << n;
        for (auto& t : tiles) EXPECT_TRUE(DecodeTile(cut, t));
    }
}

TEST_F(DamagedBlobTest, RecordsThatBreakTheFormatAreRefusedAtThatRecord) {
    struct Case {
        const char* what;
        // A plain function pointer suffices because the lambdas capture nothing: the offsets are
        // static constants, and second, known only after SetUp, is passed in.
        void (*damage)(std::vector<std::uint8_t>&, std::size_t second);
        std::size_t tilesKept;
        const char* message;
    };
    // Raising the first count from 2 to 3 makes the draw calls add up to 4 against three stored
    // instances. A length of 65 is one short of their 66 bytes, while 22 * 1000 divides evenly and
    // so fails on the size of the blob instead.
    const Case cases[] = {
        {"tile count above the records", [](auto& b, std::size_t) { Put32(b, 0, 3); }, 2, "counts 3 tiles"},
        {"tile count far above the records", [](auto& b, std::size_t) { Put32(b, 0, 0x7fffffff); }, 2, "counts 2147483647"},
        {"tile count below the records", [](auto& b, std::size_t) { Put32(b, 0, 1); }, 1, "more records follow"},
        {"negative tile count", [](auto& b, std::size_t) { Put32(b, 0, -1); }, 0, "negative tile count"},
        {"inflated instance count", [](auto& b, std::size_t) { Put32(b, kFirstDescriptor + 5, 3); }, 0, "the draw calls count 4"},
        {"instance count above 1023", [](auto& b, std::size_t) { Put32(b, kFirstDescriptor + 5, 5000); }, 0, "outside 0..1023"},
        {"negative instance count", [](auto& b, std::size_t) { Put32(b, kFirstDescriptor + 5, -2); }, 0, "outside 0..1023"},
        {"slot beyond the draw calls", [](auto& b, std::size_t) { b[kFirstDescriptor + 9] = 2; }, 0, "slot 2 beyond"},
        {"slot described twice", [](auto& b, std::size_t) { b[kFirstDescriptor + 9] = 0; }, 0, "described twice"},
        {"negative block length", [](auto& b, std::size_t) { Put32(b, kFirstLength, -22); }, 0, "not a multiple"},
        {"misaligned block length", [](auto& b, std::size_t) { Put32(b, kFirstLength, 65); }, 0, "not a multiple"},
        {"block longer than the blob", [](auto& b, std::size_t) { Put32(b, kFirstLength, 22 * 1000); }, 0, "truncated"},
        {"draw-call count beyond the bytes", [](auto& b, std::size_t s) { b[s] = 200; }, 1, "200 draw calls"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case damages a fresh copy, so the damage does not pile up.
        auto b = blob;
        c.damage(b, second);
        std::string error;
        auto tiles = ReadTileRecords(b, &error);
        EXPECT_EQ(tiles.size(), c.tilesKept);
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
}

TEST_F(DamagedBlobTest, BadInstanceRecordsStopTheTileKeepingWhatCameBefore) {
    // The first tile holds slot 0 (2 plants) and slot 1 (1 plant): records 0, 1 are slot 0, 2 is slot 1.
    struct Case {
        const char* what;
        int record;
        std::uint8_t slot;
        const char* message;
        int slot0, slot1;  // matrices kept
    };
    // In the first case record 0 is kept and record 1 stops the tile, so the plant of slot 1 is
    // never reached. In the second, slot 0 already has its two when a third arrives.
    const Case cases[] = {
        {"instance of a slot beyond the draw calls", 1, 7, "slot 7 beyond", 1, 0},
        {"more instances for a slot than its count", 2, 0, "more instances for slot 0", 2, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto b = blob;
        // The slot is the first byte of a 22-byte instance, so record 1 has it at 39 + 22 = 61.
        b[kFirstInstances + 22 * static_cast<std::size_t>(c.record)] = c.slot;
        auto tiles = ReadTileRecords(b);
        // Both tiles are still listed, since the slots of the instances are looked at only when a
        // tile is decoded.
        ASSERT_EQ(tiles.size(), 2u);
        std::string error;
        EXPECT_FALSE(DecodeTile(b, tiles[0], &error));
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
        // After a failure num is cut down to the matrices kept, so it can still be used as their
        // count.
        EXPECT_EQ(tiles[0].drawcalls[0].num, c.slot0);
        EXPECT_EQ(tiles[0].drawcalls[1].num, c.slot1);
        EXPECT_EQ(tiles[0].drawcalls[0].matrices.size(), static_cast<std::size_t>(c.slot0));
        EXPECT_TRUE(DecodeTile(b, tiles[1]));  // the next tile is whole
        EXPECT_EQ(tiles[1].drawcalls[0].num, 1);
    }
}

}  // namespace
}  // namespace kz9
