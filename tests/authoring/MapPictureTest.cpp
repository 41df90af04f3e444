// Pictures of the maps: a block grid's quads through the palette, a roguelike map's layers in order.
#include <gtest/gtest.h>

#include "authoring/AuthoringPaths.h"
#include "authoring/Block.h"
#include "authoring/MapPicture.h"
#include "authoring/RoguelikeMapFile.h"
#include "engine/graphics/Texture.h"
#include "support/EngineTest.h"

namespace kz9 {
namespace {

using C = engine::Color32;

// A 4×4 palette: each texel is one quarter cell (u and v from 0 to 1 in quarters).
std::shared_ptr<engine::Texture2D> QuarterPalette() {
    auto t = std::make_shared<engine::Texture2D>(4, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) t->SetPixel(x, y, C(static_cast<std::uint8_t>(10 + x), static_cast<std::uint8_t>(20 + y), 0));
    t->SetPixel(0, 3, C(255, 255, 255));  // code 0
    t->SetPixel(1, 3, C(255, 0, 0));      // code 1
    t->SetPixel(0, 2, C(0, 0, 255));      // code 2
    t->SetPixel(1, 2, C(0, 255, 0));      // code 3
    t->SetPixel(0, 1, C(128, 128, 128));  // code 4
    return t;
}

class MapPictureTest : public test::EngineTest {};

TEST_F(MapPictureTest, GridCellsTakeTheirPaletteColour) {
    Block::ResetScale();
    auto grid = engine::GameObject::Create("grid")->AddComponent<Block>();
    grid->_width = 3;
    grid->_height = 2;
    grid->CreateBlocksRender(std::make_shared<std::vector<std::int32_t>>(std::vector<std::int32_t>{0, 1, 2, 3, 4, 1}));
    auto palette = QuarterPalette();
    auto picture = DrawBlockGrid(*grid, *palette, 4);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->width(), 12);
    EXPECT_EQ(picture->height(), 8);
    struct Case {
        int column, row;
        C colour;
    } cases[] = {{0, 0, C(255, 255, 255)}, {1, 0, C(255, 0, 0)}, {2, 0, C(0, 0, 255)},
                 {0, 1, C(0, 255, 0)}, {1, 1, C(128, 128, 128)}, {2, 1, C(255, 0, 0)}};
    for (const auto& c : cases)
        for (auto [i, j] : {std::pair{0, 0}, {3, 3}, {1, 2}})  // both triangles of the cell
            EXPECT_EQ(picture->GetPixel(c.column * 4 + i, c.row * 4 + j), c.colour) << c.column << "," << c.row;

    // Painting shows in the next picture.
    grid->SetBlocks(0, 0, 2);
    EXPECT_EQ(DrawBlockGrid(*grid, *palette, 4)->GetPixel(1, 1), C(0, 0, 255));
    Block::ResetScale();
}

TEST_F(MapPictureTest, RoguelikeLayersDrawInOrder) {
    AuthoringPaths::DataFolder = KZ9_SOURCE_DIR "/examples/authoring/project/client/Assets";
    RoguelikeMapData map = ParseRoguelikeMap("map 101\n0,0,10001,0,1010003,0\n1,0,10002,0,0,1010007\n", "m");
    auto root = BuildRoguelikeMap(map, 64);
    auto picture = DrawRoguelikeMap(*root, 1);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->width(), 2 * 64 + 2);
    EXPECT_EQ(picture->height(), 64 + 2);
    // Cell (0,0): the chest (event layer) over the stone floor; its edge at the chest's corner.
    EXPECT_EQ(picture->GetPixel(1 + 32, 1 + 32), C(200, 150, 40));
    EXPECT_EQ(picture->GetPixel(1 + 2, 1 + 2), C(158, 148, 138));  // floor_stone where the chest is clear
    // Cell (1,0): cage bars (in front) over the grass floor.
    const C grass = picture->GetPixel(1 + 64 + 5, 1 + 5);
    EXPECT_EQ(grass, C(98, 158, 68));
    EXPECT_EQ(picture->GetPixel(1 + 64 + 24, 1 + 30), C(60, 60, 60));
    EXPECT_TRUE(engine::Console::Lines(engine::LogChannel::Error).empty()) << ConsoleText(engine::LogChannel::Error);
}

}  // namespace
}  // namespace kz9
