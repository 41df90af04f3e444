// The roguelike event pickers and the readers of the roguelike tables.
#include <gtest/gtest.h>

#include "authoring/AuthoringPaths.h"
#include "authoring/RogueLikeEventIdAttribute.h"
#include "authoring/RoguelikeMapFile.h"
#include "engine/console/Console.h"
#include "engine/core/StaticState.h"
#include "support/TempDir.h"

namespace kz9 {
namespace {

using engine::LogChannel;
using S = std::vector<std::string>;
using I = std::vector<std::int32_t>;

// Checks the pickers that list roguelike events and decorations for the current map, and the
// readers that turn table and map text into records. The pickers load their table on first use and
// filter it by RogueLikeDefine::CurMapId, while the readers work on plain strings and need no
// folder. Loaded tables and the current map are static state, so the fixture resets everything
// before and after each test. A test that needs another data folder must set it before its first
// query.
class RoguelikePickerTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::StaticState::ResetAll();
        engine::Console::Clear();
        AuthoringPaths::DataFolder = KZ9_SOURCE_DIR "/examples/authoring/project/client/Assets";
    }
    void TearDown() override { engine::StaticState::ResetAll(); }
};

TEST_F(RoguelikePickerTest, TypeNames) {
    // A known type gives its number followed by its label. The numbers have gaps, such as 8, 1006
    // and 1019, and these, like negative numbers, give "序号" and the number.
    struct Case {
        int type;
        const char* name;
    } cases[] = {{1, "1怪物巢穴"}, {0, "0起点"}, {1009, "1009浮台铁门开关"}, {1018, "1018宝箱铁笼"},
                 {8, "序号8"}, {-1, "序号-1"}, {1006, "序号1006"}, {1019, "序号1019"}};
    for (const auto& c : cases) EXPECT_EQ(RogueLikeEventIdAttribute::GetTypeName(c.type), c.name);
}

TEST_F(RoguelikePickerTest, ListsFollowTheCurrentMap) {
    // An entry is the type name, a slash, the id and the record's name: 1010002 has type 1 and is
    // called 狼穴, which gives "1怪物巢穴/1010002狼穴".
    EXPECT_EQ(RogueLikeEventIdAttribute::GetNames(),
              (S{"0起点/1010001入口", "1怪物巢穴/1010002狼穴", "5普通宝箱/1010003木箱", "1007普通传送门入口/1010004石门",
                 "1017木桶/1010008酒桶"}));
    // Types runs parallel to the names: the id at an index belongs to the name at the same index.
    // It is read here after GetNames has been called.
    EXPECT_EQ(RogueLikeEventIdAttribute::Types, (I{1010001, 1010002, 1010003, 1010004, 1010008}));
    EXPECT_EQ(RogueLikeDecorationAttribute::GetNames(), (S{"1010006铁轨", "1010007铁笼"}));

    struct Case {
        // The map lists five events, so index 5 is one past the end and gives 0, as a negative
        // index does.
        int idx;
        std::int32_t id;
    } byIdx[] = {{0, 1010001}, {4, 1010008}, {5, 0}, {-1, 0}};
    for (const auto& c : byIdx) EXPECT_EQ(RogueLikeEventIdAttribute::GetMapTypeByIdx(c.idx), c.id) << c.idx;
    EXPECT_EQ(RogueLikeEventIdAttribute::GetDefaultIndex(1010004), 3);
    EXPECT_EQ(RogueLikeEventIdAttribute::GetDefaultIndex(1010005), -1);  // a card: not listed
    EXPECT_EQ(RogueLikeEventIdAttribute::GetDefaultIndex(1020001), -1);  // another map's
    EXPECT_EQ(RogueLikeDecorationAttribute::GetDefaultIndex(1010007), 1);
    EXPECT_EQ(RogueLikeDecorationAttribute::GetMapTypeByIdx(0), 1010006);
    // Lookup by id covers the whole table: 1020001 is found here although it is not in the current
    // map's list.
    ASSERT_TRUE(RogueLikeEventIdAttribute::GetEventConfigById(1020001));
    EXPECT_EQ(RogueLikeEventIdAttribute::GetEventConfigById(1020001)->name, "清泉");
    EXPECT_EQ(RogueLikeDecorationAttribute::GetEventConfigById(5), nullptr);

    // The lists follow the new map at the next call, with no clearing in between.
    RogueLikeDefine::CurMapId = 102;
    EXPECT_EQ(RogueLikeEventIdAttribute::GetNames(), (S{"3生命之泉/1020001清泉"}));
    EXPECT_EQ(RogueLikeDecorationAttribute::GetNames(), S{});
    EXPECT_EQ(RogueLikeEventIdAttribute::GetDefaultIndex(1010001), -1);
    RogueLikeDefine::CurMapId = 999;
    // A map without events is not an error, as the empty log below confirms.
    EXPECT_EQ(RogueLikeEventIdAttribute::GetNames(), S{});
    EXPECT_TRUE(engine::Console::Lines(LogChannel::Error).empty());
}

TEST_F(RoguelikePickerTest, BadRowsAreSkippedWithTheirLine) {
    test::TempDir dir;
    // Ids 1 and 5 survive. The last row gives id 1 a new type and name but leaves it at the place
    // of the first row, so it is still listed before 5.
    dir.Write("p/GameLua/Config/Excel/dt_roguelikeevent.lua",
              "LC={\"id\",\"type\",\"map_id\",\"name\"}\n"
              "L1={1,0,101,\"起\"}\n"
              "L1=2,0,101\n"                    // no braces
              "L1={3,\"怪\",101,\"巢\"}\n"      // type is not a number
              "L1={4,0,101}\n"                  // no name
              "L1={5,1,101,\"穴\"}\n"
              "L1={1,5,101,\"箱\"}\n");         // replaces id 1 in its place
    std::filesystem::create_directories(dir / "p/client/Assets");
    AuthoringPaths::DataFolder = (dir / "p/client/Assets").string();
    EXPECT_EQ(RogueLikeEventIdAttribute::GetNames(), (S{"5普通宝箱/1箱", "1怪物巢穴/5穴"}));
    // The log names the file by its full path, so the expected text is built with the same path
    // function.
    std::string file = AuthoringPaths::ExcelPath("dt_roguelikeevent.lua");
    EXPECT_TRUE(engine::Console::Contains(LogChannel::Error, file + ":3: row without braces"));
    EXPECT_TRUE(engine::Console::Contains(LogChannel::Error, file + ":4: column \"type\" is not an integer"));
    EXPECT_TRUE(engine::Console::Contains(LogChannel::Error, file + ":5: column \"name\" is not text"));
}

TEST_F(RoguelikePickerTest, MissingTableGivesEmptyListsAndOneLoggedLine) {
    AuthoringPaths::DataFolder = "/nonexistent/data";
    EXPECT_EQ(RogueLikeEventIdAttribute::GetNames(), S{});
    EXPECT_EQ(RogueLikeDecorationAttribute::GetNames(), S{});
    EXPECT_EQ(RogueLikeEventIdAttribute::GetMapTypeByIdx(0), 0);
    // Three queries leave a single line: the failed read is remembered and not tried again at each
    // call.
    EXPECT_EQ(engine::Console::Lines(LogChannel::Error).size(), 1u);
    EXPECT_TRUE(engine::Console::Contains(LogChannel::Error, "dt_roguelikeevent.lua:0: cannot read the file"));
}

TEST(RoguelikeReaders, ColumnsByTheirOwnReader) {
    // The columns are deliberately out of order, and one text serves both readers: "id" is third
    // here, so each reader has to find its values by name and not by position.
    const std::string text =
        "LC={\"icon\",\"Layout\",\"id\",\"moveY\",\"Atlas\",\"map_id\",\"type\"}\n"
        "L1={\"lair\",5,1010002,3,\"roguelike_map\",101,1}\n";
    std::vector<DataIssue> issues;
    EventConfigs events, decorations;
    ReadEventConfigs(text, "e", events, issues);
    ReadDecorationConfigs(text, "d", decorations, issues);
    EXPECT_TRUE(issues.empty());
    const auto& e = events.at(1010002);
    EXPECT_EQ(e.type, 1);
    EXPECT_EQ(e.MapId, 101);
    EXPECT_EQ(e.Atlas, "roguelike_map");
    EXPECT_EQ(e.Icon, "lair");
    EXPECT_EQ(e.MoveY, 3);
    EXPECT_EQ(e.Layout, 5);
    // The decoration reader takes no type.
    EXPECT_EQ(decorations.at(1010002).type, 0);
    EXPECT_EQ(decorations.at(1010002).Layout, 5);

    BrickConfigs bricks;
    // The row for id 8 has text where moveY must be a number, so the whole record is dropped and
    // only id 7 is stored. The issue list was still empty before this call.
    ReadBrickConfigs("LC={\"icon\",\"id\",\"moveY\",\"Atlas\"}\nL1={\"f\",7,2,\"a\"}\nL1={\"g\",8,\"x\",\"a\"}\n", "b",
                     bricks, issues);
    ASSERT_EQ(bricks.size(), 1u);
    EXPECT_EQ(bricks.at(7).MoveY, 2);
    ASSERT_EQ(issues.size(), 1u);
    EXPECT_EQ(issues[0].Text(), "b:3: column \"moveY\" is not an integer");
}

TEST(RoguelikeMapFile, CellsAndBadLines) {
    // A cell line holds x, y and the ids of layouts 3 to 6. Comments and blank lines raise no
    // issue but count as lines, so the first bad line is number 5. Spaces and the carriage return
    // around a field are dropped.
    auto map = ParseRoguelikeMap(
        "# a map\n"
        "map 102\n"
        "0,0,10001,0,0,0\n"
        " 3 , 2 , 10002 , 0 , 1010001 , 0 \r\n"
        "100,0,10001,0,0,0\n"   // column outside a row
        "1,2,3\n"               // too short
        "1,2,3,4,5,6,7\n"       // too long
        "1,x,3,4,5,6\n"
        "map 1o\n"
        "\n",
        "m.txt");
    EXPECT_EQ(map.MapId, 102);
    ASSERT_EQ(map.cells.size(), 2u);
    EXPECT_EQ(map.cells[1].x, 3);
    EXPECT_EQ(map.cells[1].y, 2);
    EXPECT_EQ(map.cells[1].layout3, 10002);
    EXPECT_EQ(map.cells[1].layout5, 1010001);
    std::vector<int> lines;
    for (const auto& i : map.issues) lines.push_back(i.line);
    EXPECT_EQ(lines, (std::vector<int>{5, 6, 7, 8, 9}));
    EXPECT_NE(map.issues[0].what.find("outside 0 to 99"), std::string::npos);
}

}  // namespace
}  // namespace kz9
