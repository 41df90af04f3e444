#include "startup/FileOps.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "engine/console/Console.h"
#include "startup/StartupFilesFixture.h"
#include "telemetry/FirstRecordMsg.h"
#include "base/MsgType.h"

namespace kz9::test {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> Names(const fs::path& folder) {
    std::vector<std::string> names;
    for (auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

using FileOpsTest = StartupFilesTest;

TEST_F(FileOpsTest, ReplaceWriteSwapsTheWholeContentAndLeavesNoTemporaryFile) {
    auto target = dir.Write("out/lua_first.ab", std::string(5000, 'a'));
    FileOps::ReplaceWrite(target.string(), std::string_view("new"));
    EXPECT_EQ(ReadFile(target), "new");
    EXPECT_EQ(Names(dir / "out"), std::vector<std::string>{"lua_first.ab"});
}

TEST_F(FileOpsTest, FailedWriteKeepsTheOldFileWhole) {
    const std::string good(4096, 'g');
    auto target = dir.Write("out/lua_first.ab", good);
    std::vector<std::uint8_t> big(256 * 1024, 'n');
    {
        FileSizeLimit limit(64 * 1024);
        EXPECT_THROW(FileOps::ReplaceWrite(target.string(), std::span<const std::uint8_t>(big)),
                     std::system_error);
    }
    EXPECT_EQ(ReadFile(target), good);
    EXPECT_EQ(Names(dir / "out"), std::vector<std::string>{"lua_first.ab"});
}

TEST_F(FileOpsTest, WriteIntoAMissingFolderFailsWithThePathInTheMessage) {
    try {
        FileOps::ReplaceWrite((dir / "nofolder/x.txt").string(), std::string_view("x"));
        FAIL() << "no error";
    } catch (const std::system_error& e) {
        EXPECT_NE(std::string(e.what()).find("nofolder/x.txt"), std::string::npos) << e.what();
    }
}

TEST_F(FileOpsTest, ReplaceCopyOverwritesAndAMissingSourceLeavesTheTargetAlone) {
    auto from = dir.Write("out_tmp/a.ab", "staged");
    auto to = dir.Write("out/Android/a.ab", "old");
    FileOps::ReplaceCopy(from.string(), to.string());
    EXPECT_EQ(ReadFile(to), "staged");
    EXPECT_EQ(ReadFile(from), "staged");

    EXPECT_THROW(FileOps::ReplaceCopy((dir / "out_tmp/missing.ab").string(), to.string()),
                 std::system_error);
    EXPECT_EQ(ReadFile(to), "staged");
    EXPECT_EQ(Names(dir / "out/Android"), std::vector<std::string>{"a.ab"});
}

TEST_F(FileOpsTest, EnsureParentFolderCreatesTheChain) {
    auto file = (dir / "out/Android/ui/deep/x.ab").string();
    EXPECT_TRUE(FileOps::EnsureParentFolder(file));
    EXPECT_TRUE(fs::is_directory(dir / "out/Android/ui/deep"));
}

TEST(FileOpsInside, PathsThatClimbOutAreTold) {
    struct Case {
        std::string path;
        bool inside;
    } cases[] = {
        {"lua_first.ab", true},
        {"ui/main.ab", true},
        {"a..b/c..", true},          // dots inside a name are fine
        {"./x.txt", true},
        {"", true},
        {"../x.txt", false},
        {"ui/../../x.txt", false},
        {"ui/..", false},
        {"..", false},
        {"ui\\..\\x", false},
        {"/probe.txt", true},        // the folder's own separator: "out//probe.txt"
        {"\\probe.txt", true},
        {"/../x.txt", false},
        {"\\..\\x", false},
        {"C:/x", false},
        {std::string("a\0b", 3), false},
    };
    for (const auto& c : cases) EXPECT_EQ(FileOps::IsInside(c.path), c.inside) << c.path;
}

TEST_F(FileOpsTest, ConfineJoinsInsidePathsAndReportsRefusals) {
    EXPECT_EQ(FileOps::Confine("/data/out/", "ui/a.ab", MsgType::WriteFileError, "WriteOutFile"),
              "/data/out/ui/a.ab");
    EXPECT_EQ(FileOps::Confine("/data/out/", "/probe.txt", MsgType::WriteFileError, "WriteOutText"),
              "/data/out/probe.txt");
    EXPECT_TRUE(engine::Console::Lines(engine::LogChannel::Error).empty());

    std::size_t queued = FirstRecordMsg::QueueCount();
    EXPECT_EQ(FileOps::Confine("/data/out/", "../x", MsgType::HandleFileException, "DeleteRootFile"),
              std::nullopt);
    EXPECT_EQ(FirstRecordMsg::QueueCount(), queued + 1);
    EXPECT_TRUE(engine::Console::Contains(engine::LogChannel::Error, "../x ::: Operation:DeleteRootFile"));
}

}  // namespace
}  // namespace kz9::test
