// `kz9 run --package P --data DIR` boots the game through UpdateWork against a loopback content
// server, and the game's FirstUtil.ExitApp ends the process with exit code 0.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "support/ContentFixture.h"

#ifdef KZ9_EXE
namespace kz9::test {
namespace {

namespace fs = std::filesystem;

struct Result {
    int code = -1;
    std::string output;
};

Result RunKz9(const std::string& args) {
    Result r;
    FILE* p = ::popen((std::string(KZ9_EXE) + " " + args + " 2>&1").c_str(), "r");
    if (!p) return r;
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.output.append(buf, n);
    const int status = ::pclose(p);
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

TEST(StartUpRunTest, RunBootsThePackageDownloadsTheFirstScriptsAndEndsWhenTheGameExits) {
    ContentFixture fx;
    fx.StandardPackage();
    const Bytes server = MakeScriptArchive({{"First.FirstLua", "FIRST_SOURCE = 'server'\nFirstUtil.ExitApp(false)\n"}});
    fx.ServerVersion("1.0.1", server);
    fx.BuildPackage();

    const Result r = RunKz9("run --package " + fx.packagePath() + " --data " + fx.data.str() + " --fps 0 --seconds 30");
    ASSERT_EQ(r.code, 0) << r.output;
    EXPECT_EQ(ReadFile(fs::path(fx.OutDir()) / "firstVersion.txt"), CrcText(server)) << r.output;
    EXPECT_EQ(ReadBytes(fs::path(fx.OutDir()) / "lua_first.ab"), server);
    EXPECT_EQ(ReadFile(fs::path(fx.OutDir()) / "packVersion.txt"), "1.0.0");
    EXPECT_EQ(fx.server.RequestCount(), 3u) << "check.txt, version.txt and lua_first.ab";
    EXPECT_NE(r.output.find("CheckFirstVer -- MyFirstVer:" + CrcText(fx.packageScripts) + " ServerFirstVer:" +
                            CrcText(server)),
              std::string::npos)
        << r.output;
}

}  // namespace
}  // namespace kz9::test
#endif
