// The download folder's version bookkeeping: first launch, package changed, package matched.
#include "startup/VersionFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/console/Console.h"
#include "startup/StartupFilesFixture.h"
#include "telemetry/FirstRecordMsg.h"

namespace kz9::test {
namespace {

namespace fs = std::filesystem;

// Works in the "out" folder below the fixture's directory. The two values set in SetUp are the
// ones a reset is expected to write there.
class VersionFileTest : public StartupFilesTest {
protected:
    void SetUp() override {
        // The base class goes first, so nothing it does to the statics can undo the values below.
        StartupFilesTest::SetUp();
        FirstUtil::PackVersion = "1.3.0";
        FirstUtil::LocalFirstVersion = "5d1e0c";
    }
    std::string Read(const std::string& name) const { return ReadFile(dir / "out" / name); }
    void ExpectResetFiles() const {
        EXPECT_EQ(Read("firstVersion.txt"), "5d1e0c");
        EXPECT_EQ(Read("packVersion.txt"), "1.3.0");
        EXPECT_EQ(Read("version.txt"), "1.3.0");
        EXPECT_EQ(Read("initPack.txt"), "0");
    }
};

TEST_F(VersionFileTest, FirstLaunchCreatesTheFolderAndItsVersionFiles) {
    VersionFile::InitOutDir();
    EXPECT_EQ(FirstUtil::PackState, 1);
    ExpectResetFiles();
    EXPECT_TRUE(engine::Console::Contains(engine::LogChannel::Info, "Create out dir 1.3.0"));
}

// Covers three rounds: another version, an empty packVersion.txt and, for nullptr, no such file.
TEST_F(VersionFileTest, ChangedOrUnknownPackageResetsTheFolder) {
    for (const char* packVersion : std::initializer_list<const char*>{"1.2.9", "", nullptr}) {
        // The previous round left a packVersion.txt with "1.3.0"; kept, it would make the nullptr
        // round count as a match.
        fs::remove_all(dir / "out");
        if (packVersion) dir.Write("out/packVersion.txt", packVersion);
        dir.Write("out/version.txt", "1.2.9.44");
        dir.Write("out/firstVersion.txt", "77aa");
        dir.Write("out/initPack.txt", "1");
        dir.Write("out/lua_first.ab", "older scripts");
        dir.Write("out/Android/ui.ab", "kept for the scripts");
        // Cleared so that the 2 expected below must come from this round.
        FirstUtil::PackState = 0;

        VersionFile::InitOutDir();
        EXPECT_EQ(FirstUtil::PackState, 2) << (packVersion ? packVersion : "missing");
        ExpectResetFiles();
        // The reset is selective: the old script archive goes, while files below Android stay.
        EXPECT_FALSE(fs::exists(dir / "out/lua_first.ab"));
        EXPECT_TRUE(fs::exists(dir / "out/Android/ui.ab"));
    }
}

TEST_F(VersionFileTest, MatchingPackageLeavesEverything) {
    // Only the first line counts in the comparison, so the extra text must not cause a reset.
    dir.Write("out/packVersion.txt", "1.3.0\nignored second line");
    dir.Write("out/version.txt", "1.3.0.12");
    dir.Write("out/lua_first.ab", "scripts");
    VersionFile::InitOutDir();
    EXPECT_EQ(FirstUtil::PackState, 0);
    EXPECT_EQ(Read("version.txt"), "1.3.0.12");
    EXPECT_EQ(Read("lua_first.ab"), "scripts");
    EXPECT_TRUE(engine::Console::Contains(engine::LogChannel::Info, "PackVersion match ok"));
}

// The oversized version goes into both version.txt and packVersion.txt, so exactly two writes
// fail: hence two exceptions and two more queued records.
TEST_F(VersionFileTest, FailedResetKeepsTheOldFilesWholeAndReportsEach) {
    dir.Write("out/version.txt", "1.2.9.44");
    dir.Write("out/initPack.txt", "1");
    FirstUtil::PackVersion = std::string(256 * 1024, '9');  // larger than the disk allows below
    std::size_t queued = FirstRecordMsg::QueueCount();
    bool ok = false;
    {
        // Lives only in this block, so the limit is gone before the checks run.
        FileSizeLimit limit(64 * 1024);
        ok = VersionFile::ResetPackData();
    }

    EXPECT_FALSE(ok);
    EXPECT_EQ(Read("version.txt"), "1.2.9.44");     // not truncated
    EXPECT_FALSE(fs::exists(dir / "out/packVersion.txt"));
    // A failed write does not stop the reset; the remaining files are still attempted.
    EXPECT_EQ(Read("firstVersion.txt"), "5d1e0c");  // the small files were still written
    EXPECT_EQ(Read("initPack.txt"), "0");
    EXPECT_EQ(engine::Console::Lines(engine::LogChannel::Exception).size(), 2u);
    EXPECT_EQ(FirstRecordMsg::QueueCount(), queued + 2);
}

TEST_F(VersionFileTest, ResetInitPackWritesZero) {
    dir.Write("out/initPack.txt", "1");
    EXPECT_TRUE(VersionFile::ResetInitPack());
    EXPECT_EQ(Read("initPack.txt"), "0");
}

}  // namespace
}  // namespace kz9::test
