// Object pickers: records grouped by map group, jump points flat, missing groups and types.
#include <gtest/gtest.h>

#include <filesystem>

#include "authoring/AuthoringPaths.h"
#include "authoring/MonsterTypeAttribute.h"
#include "engine/console/Console.h"
#include "support/TempDir.h"

namespace kz9 {
namespace {

// Runs the object pickers against four small Lua tables written to a temporary folder.
// MonsterTypeAttribute picks the table by object type (3 monsters, 16 NPCs, 6 collectables, 2 jump
// points), groups the records by the start of their id, and answers from static lists that stay
// until Clear. SetUp therefore writes the files and sets the data folder before it clears, and
// TearDown clears again before the folder goes away. Rows that fail a check are logged with their
// line and left out of both the lists and the record lookup.
class MonsterTypeAttributeTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_.Write("p/GameLua/Config/Excel/dt_monster.lua",
                   "LC={\"id\",\"name\",\"level\",\"Prefab\"}\n"
                   "L1={1010203,\"狼\",5,\"Monster/wolf\"}\n"
                   "L1={1010204,\"熊\",7}\n"
                   "L1={2020001,\"蛇\",3,\"Monster/snake\"}\n"
                   "L1={42,\"小\",1,\"m\"}\n"           // shorter than three digits
                   "L1={1010203,\"狼王\",9,\"Monster/wolf2\"}\n"  // replaces the record, listed twice
                   "L1={9999999999,\"大\",1,\"m\"}\n"   // out of 32 bits: skipped
                   "L1={1010205,\"无名\",\"高\"}\n"     // level is not a number: skipped
                   "L1=1010206\n");                     // no braces: skipped
        dir_.Write("p/GameLua/Config/Excel/dt_npc.lua", "LC={\"id\",\"name\",\"Prefab\"}\nL1={3030001,\"村长\",\"Npc/chief\"}\n");
        dir_.Write("p/GameLua/Config/Excel/dt_collect.lua", "LC={\"id\",\"name\",\"Prefab\"}\nL1={1010901,\"草药\"}\n");
        dir_.Write("p/GameLua/Config/Excel/dt_transport.lua",
                   "LC={\"id\",\"name\",\"Prefab\"}\nL1={1,\"去主城\",\"\"}\nL1={2,\"去野外\",\"\"}\n");
        std::filesystem::create_directories(dir_ / "p/client/Assets");
        AuthoringPaths::DataFolder = (dir_ / "p/client/Assets").string();
        // Without this the queries could answer from tables that an earlier test loaded.
        MonsterTypeAttribute::Clear();
        engine::Console::Clear();
    }
    void TearDown() override {
        MonsterTypeAttribute::Clear();
        AuthoringPaths::DataFolder = ".";
    }
    test::TempDir dir_;
};

TEST_F(MonsterTypeAttributeTest, PickerQueriesByTypeAndGroup) {
    using S = std::vector<std::string>;
    // The group is the first three characters of the id: 1010203 goes to "101" and 2020001 to
    // "202", while 42 is too short and forms a group of its own.
    EXPECT_EQ(MonsterTypeAttribute::GetMapIds(3), (S{"101", "202", "42"}));
    EXPECT_EQ(MonsterTypeAttribute::GetMapIds(16), (S{"303"}));
    // Jump points have a table but no groups, and type 5 has no table, so both give an empty list.
    EXPECT_EQ(MonsterTypeAttribute::GetMapIds(2), S{});
    EXPECT_EQ(MonsterTypeAttribute::GetMapIds(5), S{});

    // A repeated id does not rewrite its earlier list entry: 1010203 shows up first as 狼 and again
    // as 狼王. The lookup by id, in contrast, returns the later record.
    EXPECT_EQ(MonsterTypeAttribute::GetNames(3, "101"), (S{"狼", "熊", "狼王"}));
    EXPECT_EQ(MonsterTypeAttribute::GetNames(3, "999"), S{});  // missing group
    // For the flat type 2 the group argument has no effect.
    EXPECT_EQ(MonsterTypeAttribute::GetNames(2, "ignored"), (S{"去主城", "去野外"}));
    EXPECT_EQ(MonsterTypeAttribute::GetNames(6, "101"), (S{"草药"}));
    EXPECT_EQ(MonsterTypeAttribute::GetNames(0, "101"), S{});

    // 0 stands for "no object". Group "101" lists three names, so index 3 is already one past the
    // end. A negative index, an unknown group and a type without a table give 0 as well.
    struct Case {
        int type, idx;
        const char* group;
        int id;
    } ids[] = {{3, 1, "101", 1010204}, {3, 3, "101", 0}, {3, -1, "101", 0}, {3, 0, "999", 0},
               {2, 1, "", 2},          {16, 0, "303", 3030001}, {5, 0, "101", 0}, {3, 0, "42", 42}};
    for (const auto& c : ids) EXPECT_EQ(MonsterTypeAttribute::GetTypeId(c.type, c.idx, c.group), c.id) << c.type << c.group;

    EXPECT_EQ(MonsterTypeAttribute::GetDefaultIndex(3, 2020001, "202"), 0);
    // The index is looked up within the given group only: the snake exists, but in "202".
    EXPECT_EQ(MonsterTypeAttribute::GetDefaultIndex(3, 2020001, "101"), -1);
    EXPECT_EQ(MonsterTypeAttribute::GetDefaultIndex(2, 2, ""), 1);
    EXPECT_EQ(MonsterTypeAttribute::GetDefaultIndex(5, 1, ""), -1);
}

TEST_F(MonsterTypeAttributeTest, RecordsAndSkippedRows) {
    const ObjConfig* wolf = MonsterTypeAttribute::GetConfigByTypeId(3, 1010203);
    ASSERT_NE(wolf, nullptr);
    EXPECT_EQ(wolf->name, "狼王");
    EXPECT_EQ(wolf->Prefab, "Monster/wolf2");
    EXPECT_EQ(wolf->level, 9);
    const ObjConfig* bear = MonsterTypeAttribute::GetConfigByTypeId(3, 1010204);
    ASSERT_NE(bear, nullptr);
    // The row ends before its Prefab value. That is no error, and the path is simply empty.
    EXPECT_EQ(bear->Prefab, "");
    const ObjConfig* chief = MonsterTypeAttribute::GetConfigByTypeId(16, 3030001);
    ASSERT_NE(chief, nullptr);
    EXPECT_EQ(chief->level, -1);  // no "level" column
    EXPECT_EQ(MonsterTypeAttribute::GetConfigByTypeId(5, 1010203), nullptr);
    // The row was skipped for its level, so its valid id must not be found either.
    EXPECT_EQ(MonsterTypeAttribute::GetConfigByTypeId(3, 1010205), nullptr);
    EXPECT_EQ(ObjTypeName(5), "出生点");

    using engine::LogChannel;
    EXPECT_TRUE(engine::Console::Contains(LogChannel::Error, "dt_monster.lua:7: column \"id\" is out of the 32-bit range"));
    EXPECT_TRUE(engine::Console::Contains(LogChannel::Error, "dt_monster.lua:8: column \"level\" is not an integer"));
    EXPECT_TRUE(engine::Console::Contains(LogChannel::Error, "dt_monster.lua:9: row without braces"));
}

TEST_F(MonsterTypeAttributeTest, ClearReadsTheFilesAgain) {
    EXPECT_EQ(MonsterTypeAttribute::GetNames(16, "303").size(), 1u);
    dir_.Write("p/GameLua/Config/Excel/dt_npc.lua", "LC={\"id\",\"name\",\"Prefab\"}\nL1={3030002,\"a\"}\nL1={3030003,\"b\"}\n");
    // The file already holds two rows, but the list read before the change is still served.
    EXPECT_EQ(MonsterTypeAttribute::GetNames(16, "303").size(), 1u);
    MonsterTypeAttribute::Clear();
    EXPECT_EQ(MonsterTypeAttribute::GetNames(16, "303").size(), 2u);
}

TEST(MapGroup, FirstThreeCharactersOfTheDecimalId) {
    struct Case {
        int id;
        const char* group;
    } cases[] = {{1010203, "101"}, {42, "42"}, {7, "7"}, {-12345, "-12"}, {2147483647, "214"}};
    // The minus sign counts as a character, so -12345 gives "-12" and not "-123".
    for (const auto& c : cases) EXPECT_EQ(MapGroupOf(c.id), c.group);
}

}  // namespace
}  // namespace kz9
