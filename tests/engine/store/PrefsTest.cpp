/*
 * Writes values through the static Prefs calls and reads them back, in the same process, after a
 * reopen and after another process has been killed. The fixture has a store open before each test
 * body runs, and tests that close it reopen the same file through path(). The last two tests give
 * Open a path it cannot use and check the error and what is left behind.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

#include "engine/store/Prefs.h"
#include "support/EngineTest.h"

namespace kz9::test {
namespace {
using namespace kz9::engine;

class PrefsStore : public EngineTest {
protected:
    std::string path() const { return Prefs::PathIn(data().str()); }
};

TEST_F(PrefsStore, TypedValuesWithDefaults) {
    EXPECT_EQ(Prefs::GetInt("n", 42), 42);
    EXPECT_EQ(Prefs::GetString("s", "dflt"), "dflt");
    // Needs more than 32 bits, so a store that narrowed to int would fail here.
    Prefs::SetInt("n", -9000000000LL);
    Prefs::SetFloat("f", 0.25);
    // The explicit length carries the value past the embedded NUL, where a plain C string would
    // end after "a".
    Prefs::SetString("s", std::string("a\0b\xe4\xb8\xad", 5));
    EXPECT_EQ(Prefs::GetInt("n"), -9000000000LL);
    EXPECT_DOUBLE_EQ(Prefs::GetFloat("f"), 0.25);
    EXPECT_EQ(Prefs::GetString("s"), std::string("a\0b\xe4\xb8\xad", 5)) << "strings are kept byte for byte";
    // A key read as another kind gives the default, as the engine's store does.
    EXPECT_EQ(Prefs::GetInt("s", 7), 7);
    EXPECT_EQ(Prefs::GetString("n", "x"), "x");
    // Writing under an existing key replaces the kind as well as the value, so GetInt falls back
    // to its default afterwards.
    Prefs::SetString("n", "now text");
    EXPECT_EQ(Prefs::GetString("n"), "now text");
    EXPECT_EQ(Prefs::GetInt("n", 1), 1);
}

TEST_F(PrefsStore, HasKeyDeleteKeyDeleteAll) {
    Prefs::SetInt("a", 1);
    Prefs::SetInt("b", 2);
    EXPECT_TRUE(Prefs::HasKey("a"));
    Prefs::DeleteKey("a");
    // Deleting an absent key must be a quiet no-op.
    Prefs::DeleteKey("never-there");
    EXPECT_FALSE(Prefs::HasKey("a"));
    EXPECT_TRUE(Prefs::HasKey("b"));
    Prefs::DeleteAll();
    EXPECT_FALSE(Prefs::HasKey("b"));
}

TEST_F(PrefsStore, KeysAreDataNotSql) {
    // Pasted into a quoted SQL literal, this key would end the statement and drop the table; bound
    // as data it is just a key.
    const std::string key = "x'); DROP TABLE prefs; --";
    Prefs::SetString(key, "v");
    Prefs::SetInt("other", 3);
    EXPECT_EQ(Prefs::GetString(key), "v");
    EXPECT_EQ(Prefs::GetInt("other"), 3);
}

TEST_F(PrefsStore, SurvivesAReopen) {
    Prefs::SetString("LangKey", "English");
    Prefs::SetInt("UIDKey", 12345);
    Prefs::Save();
    Prefs::Close();
    EXPECT_FALSE(Prefs::IsOpen());
    EXPECT_EQ(Prefs::GetInt("UIDKey", -1), -1) << "a closed store reads as defaults";
    EXPECT_THROW(Prefs::SetInt("UIDKey", 1), std::logic_error);
    Prefs::Open(path());
    EXPECT_EQ(Prefs::GetString("LangKey"), "English");
    EXPECT_EQ(Prefs::GetInt("UIDKey"), 12345);
}

TEST_F(PrefsStore, SurvivesAKilledProcessWithoutSave) {
    Prefs::SetString("kept", "before");
    // Closed before the fork, so the child opens its own store instead of inheriting this one.
    Prefs::Close();
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        Prefs::Open(path());
        Prefs::SetString("NewDeviceTag", "1");
        Prefs::SetInt("UseInTag", 5);
        ::raise(SIGKILL);  // no Save, no Close, no exit handlers
        ::_exit(3);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // Proves the child died by the signal; a return from raise would show as exit code 3.
    ASSERT_TRUE(WIFSIGNALED(status));
    Prefs::Open(path());
    EXPECT_EQ(Prefs::GetString("NewDeviceTag"), "1");
    EXPECT_EQ(Prefs::GetInt("UseInTag"), 5);
    EXPECT_EQ(Prefs::GetString("kept"), "before");
}

TEST_F(PrefsStore, UnopenableFileIsNamed) {
    data().Write("blocker", "x");  // a file where a folder is needed
    std::string bad = (dataDir() / "blocker" / "prefs.sqlite").string();
    try {
        Prefs::Open(bad);
        FAIL() << "opened " << bad;
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find(bad), std::string::npos) << e.what();
    }
    EXPECT_FALSE(Prefs::IsOpen());
}

TEST_F(PrefsStore, NotAStoreFileIsAnErrorAndLeftAlone) {
    auto junk = data().Write("junk.sqlite", std::string(4096, 'j'));
    EXPECT_THROW(Prefs::Open(junk.string()), std::runtime_error);
    // A refused file must keep its bytes, not be reset to an empty store.
    EXPECT_EQ(ReadFile(junk), std::string(4096, 'j'));
}

}  // namespace
}  // namespace kz9::test
