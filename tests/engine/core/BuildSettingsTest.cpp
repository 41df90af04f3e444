/*
 * Checks how "key = value" settings are loaded, overridden and read back as typed values.
 * Defaults, loaded text and Set all feed one static store that the getters read, and Reset brings
 * the defaults back. Loading refuses keys the store does not know, so a test with its own key
 * calls Set first.
 */
#include <gtest/gtest.h>

#include "engine/core/BuildSettings.h"
#include "support/EngineTest.h"

namespace kz9::test {
namespace {
using namespace kz9::engine;

class Settings : public EngineTest {};

TEST_F(Settings, DefaultsComeFromTheSettingsFolder) {
    EXPECT_EQ(BuildSettings::GetInt("engine.targetFps"), 60);
    EXPECT_TRUE(BuildSettings::Has("engine.targetFps"));
    EXPECT_FALSE(BuildSettings::Has("no.such.key"));
    EXPECT_THROW(BuildSettings::Get("no.such.key"), std::out_of_range);
}

TEST_F(Settings, FileOverridesKeyByKey) {
    // Comment lines, empty lines and the blanks around key and value must all be ignored for this
    // to read as 30.
    auto f = data().Write("s.conf", "# comment\n\n  engine.targetFps =  30  \n");
    BuildSettings::LoadFile(f.string());
    EXPECT_EQ(BuildSettings::GetInt("engine.targetFps"), 30);
    BuildSettings::Reset();
    EXPECT_EQ(BuildSettings::GetInt("engine.targetFps"), 60);
}

TEST_F(Settings, ValueKeepsInnerBlanksAndEqualsSigns) {
    // Makes the key known, as LoadText would otherwise reject it with "unknown key".
    BuildSettings::Set("t.url", "x");
    // Only the first equals sign splits the line, so the one in "b=c" belongs to the value.
    BuildSettings::LoadText("t.url = http://h/a?b=c d\n", "t");
    EXPECT_EQ(BuildSettings::Get("t.url"), "http://h/a?b=c d");
}

struct BadCase {
    const char* text;
    const char* message;  // the whole error
};

TEST_F(Settings, MalformedLinesNameTheFileAndLine) {
    const BadCase cases[] = {
        {"engine.targetFps = 30\njust words\n", "my.conf:2: expected \"key = value\", got \"just words\""},
        {"\n\n = 5\n", "my.conf:3: bad key \"\""},
        {"bad key = 1\n", "my.conf:1: bad key \"bad key\""},
        {"# ok\nengine.tagretFps = 30\n", "my.conf:2: unknown key \"engine.tagretFps\""},
    };
    for (auto& c : cases) {
        try {
            BuildSettings::LoadText(c.text, "my.conf");
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
        // The first case has a good line setting 30 ahead of its bad one. Reading 60 here shows
        // that nothing is applied unless the whole text parses.
        EXPECT_EQ(BuildSettings::GetInt("engine.targetFps"), 60) << "a bad file changes nothing: " << c.text;
    }
}

TEST_F(Settings, MissingFileIsNamed) {
    std::string missing = (dataDir() / "none.conf").string();
    try {
        BuildSettings::LoadFile(missing);
        FAIL();
    } catch (const std::runtime_error& e) {
        // The message keeps the file:line form, with 0 because no line was read.
        EXPECT_EQ(std::string(e.what()), missing + ":0: cannot read the settings file");
    }
}

TEST_F(Settings, TypedReadsRejectWrongValues) {
    BuildSettings::Set("t.n", "12x");
    BuildSettings::Set("t.b", "maybe");
    BuildSettings::Set("t.d", "2.5");
    // Set took the text as it was; the typed getter parses it and rejects a number with characters
    // left over.
    EXPECT_THROW(BuildSettings::GetInt("t.n"), std::invalid_argument);
    EXPECT_THROW(BuildSettings::GetBool("t.b"), std::invalid_argument);
    EXPECT_DOUBLE_EQ(BuildSettings::GetDouble("t.d"), 2.5);
    BuildSettings::Set("t.b", "true");
    EXPECT_TRUE(BuildSettings::GetBool("t.b"));
}

}  // namespace
}  // namespace kz9::test
