// `kz9 run --package P --data DIR` boots the game through UpdateWork against a loopback content
// server, and the game's FirstUtil.ExitApp ends the process with exit code 0.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "support/ContentFixture.h"
#include "support/Kz9Command.h"

#ifdef KZ9_EXE
namespace kz9::test {
namespace {

namespace fs = std::filesystem;
using Result = CommandResult;


TEST(StartUpRunTest, RunBootsThePackageDownloadsTheFirstScriptsAndEndsWhenTheGameExits) {
    ContentFixture fx;
    fx.StandardPackage();
    const Bytes server = MakeScriptArchive({{"First.FirstLua", "FIRST_SOURCE = 'server'\nFirstUtil.ExitApp(false)\n"}});
    fx.ServerVersion("1.0.1", server);
    fx.BuildPackage();

    const Result r = RunKz9Shell("run --package " + fx.packagePath() + " --data " + fx.data.str() + " --fps 0 --seconds 30");
    ASSERT_EQ(r.code, 0) << r.out;
    EXPECT_EQ(ReadFile(fs::path(fx.OutDir()) / "firstVersion.txt"), CrcText(server)) << r.out;
    EXPECT_EQ(ReadBytes(fs::path(fx.OutDir()) / "lua_first.ab"), server);
    EXPECT_EQ(ReadFile(fs::path(fx.OutDir()) / "packVersion.txt"), "1.0.0");
    EXPECT_EQ(fx.server.RequestCount(), 3u) << "check.txt, version.txt and lua_first.ab";
    EXPECT_NE(r.out.find("CheckFirstVer -- MyFirstVer:" + CrcText(fx.packageScripts) + " ServerFirstVer:" +
                            CrcText(server)),
              std::string::npos)
        << r.out;
}

}  // namespace
}  // namespace kz9::test
#endif
