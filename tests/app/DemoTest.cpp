// The main job end to end: `kz9 demo` builds the package and content, boots the host on loopback
// peers and must report a whole session.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/Kz9Command.h"
#include "support/TempDir.h"

namespace kz9 {
namespace {
namespace fs = std::filesystem;
using test::RunKz9;

class DemoTest : public ::testing::Test {
protected:
    test::TempDir dir;
    std::string keep() const { return (dir.path() / "demo").string(); }
};

// The run's own verdict plus the lines that show each part really happened.
void ExpectWholeSession(const test::CommandResult& r) {
    ASSERT_EQ(r.code, 0) << r.out;
    EXPECT_NE(r.out.find("result: ok"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("handshake answered \"connected\""), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("reconnecting"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("ParseFiristLua"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("version.txt.sig  signature ok"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("OnApplicationQuit"), std::string::npos) << r.out;
    // The game read the committed content archive back.
    EXPECT_NE(r.out.find("the content archive says: Welcome"), std::string::npos) << r.out;
    // The button's click was heard: its sound is in the run's recorded mix.
    EXPECT_NE(r.out.find("  button clicked at "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("the button's click sound at "), std::string::npos) << r.out;
    // The login through the SDK (the desktop simulator) and its milestones.
    EXPECT_NE(r.out.find("logged in through the SDK as u_001 (DemoPlayer)"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("sdk (the desktop simulator):"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("logCreateRole, logEnterGame, logRoleLevel"), std::string::npos) << r.out;
}

TEST_F(DemoTest, FirstRunDownloadsAndASecondRunOnTheKeptFolderDownloadsNothing) {
    auto first = RunKz9({"demo", "--keep", keep()});
    ExpectWholeSession(first);
    // With every host up, nothing of the demo's own scripts logs an error (a scene polling for an
    // archive before the content update has brought it did).
    EXPECT_NE(first.out.find("\n  0 error lines"), std::string::npos) << first.out;
    EXPECT_NE(first.out.find("/kz9demo/1.0.1/cn/lua_first.ab"), std::string::npos) << first.out;
    EXPECT_NE(first.out.find("/kz9demo/1.0.1/cn/demo/extra.ab"), std::string::npos) << first.out;
    EXPECT_TRUE(fs::exists(fs::path(keep()) / "data" / "out" / "Android" / "demo" / "extra.ab"));
    std::ifstream version(fs::path(keep()) / "data" / "out" / "version.txt");
    std::string text((std::istreambuf_iterator<char>(version)), {});
    EXPECT_EQ(text, "1.0.1");
    // Both pictures are drawn into the folder and named in the summary.
    for (const char* picture : {"loading.png", "game.png"}) {
        const fs::path file = fs::path(keep()) / picture;
        EXPECT_NE(first.out.find(file.string()), std::string::npos) << first.out;
        EXPECT_GT(fs::exists(file) ? fs::file_size(file) : 0, 1000u) << file;
    }

    auto second = RunKz9({"demo", "--keep", keep()});
    ExpectWholeSession(second);
    EXPECT_NE(second.out.find("none: everything was up to date"), std::string::npos) << second.out;
    EXPECT_EQ(second.out.find(".ab "), std::string::npos) << second.out;
}

TEST_F(DemoTest, RealNginxServesTheContent) {
    if (!fs::exists("/usr/sbin/nginx")) GTEST_SKIP() << "nginx is not installed (scripts/bootstrap installs it)";
    auto r = RunKz9({"demo", "--keep", keep(), "--nginx"});
    ExpectWholeSession(r);
    EXPECT_NE(r.out.find("(nginx"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("/kz9demo/1.0.1/cn/lua_first.ab"), std::string::npos) << r.out;
}

TEST_F(DemoTest, BackupHostServesWhileTheMainHostIsDown) {
    auto r = RunKz9({"demo", "--keep", keep(), "--main-down"});
    ExpectWholeSession(r);
    EXPECT_NE(r.out.find("from cdnres-bak.localhost"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("from cdnres.localhost"), std::string::npos) << r.out;
}

TEST_F(DemoTest, MissingExamplesFolderIsAClearError) {
    auto r = RunKz9({"demo", "--keep", keep(), "--examples", dir.path().string()});
    EXPECT_EQ(r.code, 2) << r.out;
    EXPECT_NE(r.out.find("no demo under"), std::string::npos) << r.out;
}

}  // namespace
}  // namespace kz9
