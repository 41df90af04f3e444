// The sample authoring data under examples/authoring reads clean: the README's example stands on it.
#include <gtest/gtest.h>

#include "authoring/AuthoringPaths.h"
#include "authoring/MapTypeAttribute.h"
#include "authoring/MonsterTypeAttribute.h"
#include "engine/console/Console.h"
#include "engine/core/StaticState.h"

namespace kz9 {
namespace {

// Aims the authoring lookups at the sample project's data and compares the names, map ids and
// configs they return with fixed values. The folder is set after the reset and before the first
// lookup.
TEST(SampleAuthoringData, TablesReadWithoutIssues) {
    engine::StaticState::ResetAll();
    engine::Console::Clear();
    // The macro must expand to a string literal, since the compiler joins it to the path.
    AuthoringPaths::DataFolder = KZ9_SOURCE_DIR "/examples/authoring/project/client/Assets";

    EXPECT_EQ(MapTypeAttribute::GetNames(), (std::vector<std::string>{"主城", "野外", "副本", "竞技场", "秘境"}));
    EXPECT_EQ(MonsterTypeAttribute::GetMapIds(3), (std::vector<std::string>{"101", "102"}));
    EXPECT_EQ(MonsterTypeAttribute::GetNames(3, "102"), (std::vector<std::string>{"毒蛇", "蝎王"}));
    EXPECT_EQ(MonsterTypeAttribute::GetNames(2, "").size(), 3u);
    ASSERT_NE(MonsterTypeAttribute::GetConfigByTypeId(16, 1010002), nullptr);
    EXPECT_EQ(MonsterTypeAttribute::GetConfigByTypeId(3, 1020102)->level, 15);
    // Checked after the lookups, so an error logged by one of them fails here.
    EXPECT_TRUE(engine::Console::Lines(engine::LogChannel::Error).empty());
    engine::StaticState::ResetAll();
}

}  // namespace
}  // namespace kz9
