// Roguelike cells: layer objects, their names and sibling order, the event and decoration records,
// clearing, and the mends for columns outside a row, repeated raises, decoration layers and missing
// bricks.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "authoring/AuthoringPaths.h"
#include "authoring/RoguelikeBlock.h"
#include "authoring/RoguelikeEvent.h"
#include "authoring/RoguelikeInfo.h"
#include "authoring/RoguelikeRegistry.h"
#include "engine/core/StaticState.h"
#include "engine/graphics/Sprite.h"
#include "engine/gui/Image.h"
#include "engine/gui/RawImage.h"
#include "engine/gui/RectTransform.h"
#include "support/EngineTest.h"

namespace kz9 {
namespace {

using engine::LogChannel;

// Builds a small map by hand, with four layer objects and a parent for the cells, and checks what
// RoguelikeBlock makes in it. A cell needs SetInfo first; its Create methods then add at most one
// object per layer, sorted by a key built from row and column. Events and decorations get an id
// through SetEventId and take effect on the cell in UpdateEvent. The static registries BrickMag,
// EventMag and DecorationMag hold the keys that decide the sibling order, so clearing a layer has
// to empty its registry as well as its objects.
constexpr const char* kSampleData = KZ9_SOURCE_DIR "/examples/authoring/project/client/Assets";

// Position in layers_ and layout number differ by 3: layers_[0] holds the bricks of layout 3,
// layers_[1] the decorations of layout 4, layers_[2] the events of layout 5 and layers_[3] the
// decorations of layout 6.
class RoguelikeTest : public test::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        AuthoringPaths::DataFolder = kSampleData;
        root_ = engine::GameObject::CreateWith<engine::RectTransform>("map");
        for (const char* name : {"行走层", "装饰一层", "事件层", "装饰二层"})
            layers_.push_back(engine::GameObject::CreateWith<engine::RectTransform>(name, root_));
        // The cells hang beside the layers under the same root, which is how a cell can reach the
        // layers from its own place in the tree.
        cells_ = engine::GameObject::CreateWith<engine::RectTransform>("cells", root_);
    }
    // Places a cell at its column and row times the size, so cell (2, 1) stands at (128, 64), and
    // carries the size in its scale. The check inside is EXPECT and not ASSERT, because a fatal
    // assertion can only be used in a function that returns void.
    std::shared_ptr<RoguelikeBlock> Cell(int x, int y, float size = 64) {
        auto go = engine::GameObject::CreateWith<engine::RectTransform>("cell", cells_);
        go->transform().set_localPosition({x * size, y * size, 0});
        go->transform().set_localScale({size, size, 1});
        auto cell = go->AddComponent<RoguelikeBlock>();
        EXPECT_TRUE(cell->SetInfo(x, y, 101));
        return cell;
    }
    // Reads the names in sibling order, so a test can check the order and the names at once.
    std::vector<std::string> ChildNames(int layer) const {
        std::vector<std::string> out;
        for (auto* t : layers_[layer]->transform().children()) out.push_back(t->gameObject().name());
        return out;
    }

    std::shared_ptr<engine::GameObject> root_, cells_;
    std::vector<std::shared_ptr<engine::GameObject>> layers_;
};

TEST_F(RoguelikeTest, LayerObjectsAreNamedRowFirstAndSortedByKey) {
    // Keys 5, 311 and 400 first: the brick of (12, 3), key 312, goes between 311 and 400.
    for (auto [x, y] : {std::pair{5, 0}, {11, 3}, {0, 4}}) Cell(x, y)->CreateMoveBlock(10001);
    // The key is row times 100 plus column: 3 * 100 + 12 = 312. It stays unique only while the
    // column is between 0 and 99.
    EXPECT_EQ(RoguelikeBlock::KeyOf(12, 3), 312);
    // Counts the registered keys below the given one. Of 5, 311 and 400 two are smaller than 312,
    // so the new brick belongs at sibling index 2.
    EXPECT_EQ(BrickMag::GetKeyIndex(312), 2);
    auto cell = Cell(12, 3);
    auto brick = cell->CreateMoveBlock(10001);
    ASSERT_TRUE(brick);
    EXPECT_EQ(brick->name(), "Brick 3_12");
    EXPECT_EQ(brick->transform().GetSiblingIndex(), 2);
    EXPECT_EQ(ChildNames(0), (std::vector<std::string>{"Brick 0_5", "Brick 3_11", "Brick 3_12", "Brick 4_0"}));

    struct Case {
        // Each entry keeps the call itself and not its result, because the loop makes it twice:
        // the first call must return an object, and the second must return null and add nothing.
        int layer;
        std::function<std::shared_ptr<engine::GameObject>()> make;
        const char* name;
    } cases[] = {
        {1, [&] { return cell->CreateDecorationAfterBlock(); }, "DecorationAfter 3_12"},
        {2, [&] { return cell->CreateEventBlock(); }, "Event 3_12"},
        {3, [&] { return cell->CreateDecorationBeforeBlock(); }, "DecorationBefore 3_12"},
    };
    for (const auto& c : cases) {
        auto go = c.make();
        ASSERT_TRUE(go) << c.name;
        EXPECT_EQ(go->name(), c.name);
        EXPECT_EQ(go->transform().parent(), &layers_[c.layer]->transform());
        // No record has been applied yet, so the object sits exactly on its cell, without a raise.
        EXPECT_EQ(go->transform().position(), cell->transform().position());
        EXPECT_EQ(engine::RectOf(*go)->sizeDelta(), glm::vec2(64, 64));
        EXPECT_FALSE(c.make()) << "a second call makes nothing";
        EXPECT_EQ(layers_[c.layer]->transform().childCount(), 1);
    }
    EXPECT_TRUE(cell->_event && cell->_decorationAfter && cell->_decorationBefore);
    // The two decoration layers share one component type, and LayoutIndex tells them apart. The
    // event layer has number 5, between them.
    EXPECT_EQ(cell->_decorationAfter->LayoutIndex, 4);
    EXPECT_EQ(cell->_decorationBefore->LayoutIndex, 6);
    EXPECT_EQ(cell->_event->PosX, 12);
    EXPECT_EQ(cell->_event->PosY, 3);
    EXPECT_EQ(cell->_event->mapID, 101);
}

TEST_F(RoguelikeTest, CellsMadeInAnyOrderEndSortedInEveryLayer) {
    std::vector<std::pair<int, int>> at;
    // Makes 48 cells. The step of 13 spreads the columns from 0 to 91 without repeating one, so
    // each key is unique and one- and two-digit columns are mixed.
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x) at.push_back({x * 13 % 100, y});
    // The fixed seed repeats the same order on each run, so a failure can be reproduced.
    std::shuffle(at.begin(), at.end(), std::mt19937(7));
    for (auto [x, y] : at) {
        auto cell = Cell(x, y);
        cell->CreateMoveBlock(10002);
        cell->CreateEventBlock();
        cell->CreateDecorationBeforeBlock();
    }
    for (int layer : {0, 2, 3}) {
        std::vector<int> keys;
        for (auto* t : layers_[layer]->transform().children()) {
            auto name = t->gameObject().name();
            auto space = name.find(' '), bar = name.find('_');
            // Rebuilds the key from the name: "Brick 3_12" has 3 between the space and the bar and
            // 12 after it, which gives 312. Comparing the names as text would put "Brick 0_13"
            // before "Brick 0_5".
            keys.push_back(std::stoi(name.substr(bar + 1)) + 100 * std::stoi(name.substr(space + 1, bar - space - 1)));
        }
        // Guards the order check below, which a missing object or an empty layer would also pass.
        EXPECT_EQ(keys.size(), at.size());
        EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end())) << layer;
    }
    EXPECT_EQ(layers_[1]->transform().childCount(), 0);
}

TEST_F(RoguelikeTest, BrickShowsItsIconRaisedByItsMove) {
    auto cell = Cell(2, 1);
    auto brick = cell->CreateMoveBlock(10003);  // water: moveY -4
    ASSERT_TRUE(brick);
    EXPECT_EQ(cell->_layout3Id, 10003);
    // Row 1 puts the cell at 64, and the record's move of -4 lowers the brick to 60.
    EXPECT_FLOAT_EQ(brick->transform().position().y, 64 - 4);
    auto image = brick->GetComponent<engine::Image>();
    ASSERT_TRUE(image && image->sprite());
    EXPECT_EQ(image->sprite()->name(), "floor_water");
    // The cached record keeps the atlas name as the atlas folders spell it.
    EXPECT_EQ(RoguelikeBlock::RBrickConfigs->at(10003).Atlas, "RogueLike_map");
    // GetSpriteInfo takes no argument: it looks up whatever brick id is current at the time of the
    // call.
    RogueLikeDefine::CurBrickId = 10002;
    ASSERT_TRUE(RoguelikeBlock::GetSpriteInfo());
    EXPECT_EQ(RoguelikeBlock::GetSpriteInfo()->Icon, "floor_grass");
    RogueLikeDefine::CurBrickId = 4;
    // An unknown current brick gives null and, as the log check below shows, no error. Making a
    // brick with an unknown id does log one.
    EXPECT_EQ(RoguelikeBlock::GetSpriteInfo(), nullptr);
    EXPECT_TRUE(engine::Console::Lines(LogChannel::Error).empty());
}

TEST_F(RoguelikeTest, MissingBrickRecordIsLoggedAndCanBeMadeLater) {
    auto cell = Cell(4, 2);
    EXPECT_FALSE(cell->CreateMoveBlock(77777));
    EXPECT_TRUE(engine::Console::Contains(LogChannel::Error, "brick 77777 has no record in dt_roguebrick.lua (cell 2_4)"));
    // The failure has to leave the flag and the id untouched. With the flag set, the valid call at
    // the end would be refused as a second brick.
    EXPECT_FALSE(cell->_isCreateLayout3);
    EXPECT_EQ(cell->_layout3Id, 0);
    EXPECT_EQ(layers_[0]->transform().childCount(), 0);
    EXPECT_TRUE(cell->CreateMoveBlock(10001));
}

TEST_F(RoguelikeTest, ColumnsOutsideARowAreRefused) {
    auto cell = Cell(3, 3);
    for (int x : {100, -1, 250}) {
        engine::Console::Clear();
        // The call also passes map 102, so the checks below would notice if only part of a refused
        // call were stored.
        EXPECT_FALSE(cell->SetInfo(x, 0, 102)) << x;
        EXPECT_TRUE(engine::Console::Contains(LogChannel::Error, "outside 0 to 99")) << x;
        EXPECT_EQ(cell->PosX, 3);
        EXPECT_EQ(cell->MapId, 101);
    }
    EXPECT_TRUE(cell->SetInfo(99, 0, 102));
    // A column set by hand is refused when the layer is made.
    cell->PosX = 100;
    // The key of column 100 in row 3 would be 3 * 100 + 100 = 400, the same as that of column 0 in
    // row 4, so the layer must not be made.
    EXPECT_FALSE(cell->CreateEventBlock());
    EXPECT_FALSE(cell->_isCreateLayout5);
}

TEST_F(RoguelikeTest, EventsShowTheirRecordAndRaiseOnlyOnce) {
    struct Case {
        std::int32_t id;
        float raise;
        const char* icon;
    } cases[] = {{1010002, 90, "lair"}, {1010003, 0, "chest"}, {1010008, 0, "barrel"}};
    int x = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        // Each case gets its own column in row 2, so each starts from a height of 2 * 64 = 128.
        auto cell = Cell(x++, 2);
        ASSERT_TRUE(cell->CreateEventBlock());
        auto& event = *cell->_event;
        event.SetEventId(c.id);
        event.UpdateEvent();
        event.UpdateEvent();  // showing it again does not raise it further
        // For the lair this is 128 + 90 = 218 after both updates. Adding the raise to the current
        // height would give 308 the second time.
        EXPECT_FLOAT_EQ(event.transform().position().y, 128 + c.raise);
        EXPECT_EQ(cell->_layout5Id, c.id);
        auto image = event.gameObject().GetComponent<engine::Image>();
        ASSERT_TRUE(image->sprite());
        EXPECT_EQ(image->sprite()->name(), c.icon);
    }
    // Switching a lair to a chest puts it back on its cell.
    auto cell = Cell(9, 0);
    cell->CreateEventBlock();
    cell->_event->SetEventId(1010002);
    cell->_event->UpdateEvent();
    cell->_event->SetEventId(1010003);
    cell->_event->UpdateEvent();
    // The chest has no raise, so the earlier 90 must be gone: the height is worked out from the
    // cell and not from where the event stood last.
    EXPECT_FLOAT_EQ(cell->_event->transform().position().y, 0);
    EXPECT_TRUE(engine::Console::Lines(LogChannel::Error).empty());
}

TEST_F(RoguelikeTest, UnknownEventIsLoggedAndChangesNothing) {
    auto cell = Cell(1, 1);
    cell->CreateEventBlock();
    cell->_event->SetEventId(1010001);
    cell->_event->UpdateEvent();
    // SetEventId accepts the id without a lookup, and the record is only missed in UpdateEvent.
    // The cell and the picture then keep the last valid event.
    cell->_event->SetEventId(424242);
    cell->_event->UpdateEvent();
    EXPECT_TRUE(engine::Console::Contains(LogChannel::Error, "请检查配置，出现没法检测的事件：424242"));
    EXPECT_EQ(cell->_layout5Id, 1010001);
    EXPECT_EQ(cell->_event->gameObject().GetComponent<engine::Image>()->sprite()->name(), "start");
}

TEST_F(RoguelikeTest, DecorationsSetTheirOwnLayerAndClearOnlyIt) {
    auto cell = Cell(2, 1);
    cell->CreateDecorationAfterBlock();
    cell->CreateDecorationBeforeBlock();
    cell->_decorationAfter->SetEventId(1010006);
    cell->_decorationAfter->UpdateEvent();
    cell->_decorationBefore->SetEventId(1010007);
    cell->_decorationBefore->UpdateEvent();
    // UpdateEvent writes each id into the layer that its component belongs to: the first into
    // layout 4, the second into layout 6.
    EXPECT_EQ(cell->_layout4Id, 1010006);
    EXPECT_EQ(cell->_layout6Id, 1010007);
    EXPECT_EQ(cell->_decorationBefore->gameObject().GetComponent<engine::Image>()->sprite()->name(), "cage");

    cell->_decorationBefore->ClearEvent();
    EXPECT_EQ(cell->_layout6Id, 0);
    // With the flag reset the layer can be filled again, which the last line of this test relies
    // on.
    EXPECT_FALSE(cell->_isCreateLayout6);
    EXPECT_EQ(layers_[3]->transform().childCount(), 0);
    // decorationDir2 is the registry for layout 6, and decorationDir the one for layout 4.
    EXPECT_EQ(DecorationMag::decorationDir2->Count(), 0);
    // The decoration behind the event stays.
    EXPECT_EQ(cell->_layout4Id, 1010006);
    EXPECT_TRUE(cell->_isCreateLayout4);
    EXPECT_EQ(layers_[1]->transform().childCount(), 1);
    EXPECT_EQ(DecorationMag::decorationDir->Count(), 1);
    EXPECT_TRUE(cell->CreateDecorationBeforeBlock());
}

TEST_F(RoguelikeTest, ClearingAndSetInfoLetEveryLayerBeMadeAgain) {
    auto cell = Cell(5, 5);
    // A braced list is evaluated from left to right, so the layers are always made in the order 3,
    // 4, 5, 6, and the result shows which calls returned an object.
    auto make = [&] {
        return std::vector<bool>{cell->CreateMoveBlock(10001) != nullptr, cell->CreateDecorationAfterBlock() != nullptr,
                                 cell->CreateEventBlock() != nullptr, cell->CreateDecorationBeforeBlock() != nullptr};
    };
    const std::vector<bool> all(4, true), none(4, false);
    EXPECT_EQ(make(), all);
    EXPECT_EQ(make(), none);
    cell->_event->SetEventId(1010001);
    cell->_event->UpdateEvent();

    // Has to undo each thing a later make depends on: the objects in the four layers, the stored
    // ids, the flags and the registered keys. A key left behind would shift the sibling index of
    // objects made afterwards.
    cell->ClearBlock();
    for (int layer = 0; layer < 4; ++layer) EXPECT_EQ(layers_[layer]->transform().childCount(), 0) << layer;
    for (int layout = 3; layout <= 6; ++layout) EXPECT_EQ(cell->LayoutId(layout), 0);
    EXPECT_EQ(BrickMag::brickDir->Count(), 0);
    EXPECT_EQ(EventMag::eventDir->Count(), 0);
    EXPECT_EQ(make(), all);

    // SetInfo forgets what the layers held, layer 4 too.
    ASSERT_TRUE(cell->SetInfo(5, 5, 101));
    EXPECT_EQ(make(), all);
}

TEST_F(RoguelikeTest, ACellWithoutLayersUnderItsMapRootMakesNothing) {
    // This object has no parent, so it is its own map root, and there are no layers under it.
    auto go = engine::GameObject::CreateWith<engine::RectTransform>("lonely");
    auto cell = go->AddComponent<RoguelikeBlock>();
    cell->SetInfo(1, 1, 101);
    EXPECT_FALSE(cell->CreateEventBlock());
    // As with a missing brick record, a failed call leaves the flag unset.
    EXPECT_FALSE(cell->_isCreateLayout5);
    EXPECT_TRUE(engine::Console::Contains(LogChannel::Error, "lacks the layer objects"));
}

TEST_F(RoguelikeTest, PreviewPicturesInARawImage) {
    auto rawi = engine::GameObject::CreateWith<engine::RectTransform>("preview")->AddComponent<engine::RawImage>();
    // The path is relative to the data folder and includes the file extension.
    RoguelikeInfo::SetRawi("lib/atlas/RogueLike_mapAtlas/lair.png", *rawi);
    ASSERT_TRUE(rawi->texture());
    EXPECT_EQ(rawi->texture()->width(), 64);
    // A picture that cannot be loaded must take the old one away, otherwise the preview would go
    // on showing the lair.
    RoguelikeInfo::SetRawi("lib/atlas/none.png", *rawi);
    EXPECT_FALSE(rawi->texture());
    RoguelikeInfo::SetRawi("../../../ExcelConfig/MapType.txt", *rawi);  // outside the data folder
    EXPECT_FALSE(rawi->texture());
    RoguelikeInfo::ShowRawI(engine::Sprite::Create(engine::Texture2D::White(), {0, 0, 1, 1}), *rawi);  // not a texture
    EXPECT_FALSE(rawi->texture());
}

TEST(RoguelikeRegistries, DecorationListsByLayoutIndex) {
    engine::StaticState::ResetAll();
    // Only the keys matter for counting, so null objects are enough here.
    DecorationMag::AddDecoration(10, nullptr, 4);
    DecorationMag::AddDecoration(20, nullptr, 4);
    DecorationMag::AddDecoration(15, nullptr, 6);
    DecorationMag::AddDecoration(1, nullptr, 5);  // ignored
    // Layouts 4 and 6 are counted apart: 10 and 20 lie below 30 in the first list, and only 15 in
    // the second. Layout 5 has no list and counts 0.
    EXPECT_EQ(DecorationMag::GetKeyIndex(30, 4), 2);
    EXPECT_EQ(DecorationMag::GetKeyIndex(30, 6), 1);
    EXPECT_EQ(DecorationMag::GetKeyIndex(30, 5), 0);
    // A key that is already there does not add an entry, so the count stays at 2. Removing it once
    // is then enough to leave only 20.
    DecorationMag::AddDecoration(10, nullptr, 4);  // replaces
    EXPECT_EQ(DecorationMag::decorationDir->Count(), 2);
    DecorationMag::RemoveDecoration(10, 4);
    EXPECT_EQ(DecorationMag::GetKeyIndex(30, 4), 1);
    DecorationMag::clearDecoration();
    EXPECT_EQ(DecorationMag::GetKeyIndex(30, 4), 0);
    EXPECT_EQ(DecorationMag::GetKeyIndex(30, 6), 0);
    EXPECT_EQ(BrickMag::GetKeyIndex(5), 0);  // never made: counts 0
    engine::StaticState::ResetAll();
}

TEST(RoguelikeAtlas, PathRule) {
    // FixAtlasName corrects the spelling of the roguelike names and leaves others alone, so a name
    // that is already right passes through unchanged. AtlasPath then puts "lib/atlas/" before the
    // name and "Atlas" after it, even when the name is empty.
    struct Case {
        const char* atlas;
        const char* path;
    } cases[] = {{"roguelike_map", "lib/atlas/RogueLike_mapAtlas"},
                 {"roguelike_roguelike", "lib/atlas/RogueLike_RogueLikeAtlas"},
                 {"RogueLike_map", "lib/atlas/RogueLike_mapAtlas"},
                 {"common", "lib/atlas/commonAtlas"},
                 {"", "lib/atlas/Atlas"}};
    for (const auto& c : cases) EXPECT_EQ(AtlasPath(FixAtlasName(c.atlas)), c.path) << c.atlas;
}

TEST(RoguelikeTiles, MeshCoordinatesByType) {
    struct Case {
        // The values a and b are the upper and lower edge of a strip in the texture. The strips
        // touch, but not in the order of their numbers: 1 ends at 0.875 where 3 begins, 3 ends at
        // 0.75 where 2 begins, and 2 ends at 0.615 where 4 begins.
        int type;
        float a, b;
    } cases[] = {{1, 1, 0.875f}, {2, 0.75f, 0.615f}, {3, 0.875f, 0.75f}, {4, 0.615f, 0.5f}};
    for (const auto& c : cases) {
        auto uv = ConfigRougelikeMap::GetMeshUI(c.type);
        // Six corners form two triangles that share the diagonal from (0.25, a) to (0.365, b). The
        // order has to match the vertices of the mesh, so the arrays are compared element by
        // element.
        std::array<glm::vec2, 6> want = {glm::vec2(0.25f, c.a), {0.365f, c.a}, {0.365f, c.b}, {0.25f, c.a},
                                         {0.365f, c.b}, {0.25f, c.b}};
        EXPECT_EQ(uv, want) << c.type;
    }
    // Types outside 1 to 4 give six zero coordinates.
    for (int type : {0, 5, -1}) EXPECT_EQ(ConfigRougelikeMap::GetMeshUI(type), (std::array<glm::vec2, 6>{})) << type;
}

}  // namespace
}  // namespace kz9
