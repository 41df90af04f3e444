// The loading screen as `kz9 run` shows it when standard output is not a terminal: plain lines for
// versions, progress and alerts, and `--yes` answering alerts.
#include <gtest/gtest.h>

#include <string>

#include "support/ContentFixture.h"
#include "support/Kz9Command.h"

#ifdef KZ9_EXE
namespace kz9::test {
namespace {

std::string RunLine(ContentFixture& fx, const std::string& extra) {
    return "run --package " + fx.packagePath() + " --data " + fx.data.str() + " --fps 0 --seconds 30" + extra;
}

TEST(TerminalViewTest, PipedRunPrintsVersionsAndProgressLines) {
    ContentFixture fx;
    fx.StandardPackage();
    fx.ServerVersion("1.0.1", MakeScriptArchive({{"First.FirstLua", "FirstUtil.ExitApp(false)\n"}}));
    fx.BuildPackage();
    auto r = RunKz9Shell(RunLine(fx, ""));
    ASSERT_EQ(r.code, 0) << r.out;
    EXPECT_NE(r.out.find("loading: versions: package 1.0.0"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("loading: progress: "), std::string::npos) << r.out;
}

TEST(TerminalViewTest, YesConfirmsTheNetworkAlertAndGivesUpWhenItKeepsComingBack) {
    ContentFixture fx;
    fx.StandardPackage();
    fx.ServerVersion("1.0.1", MakeScriptArchive({{"First.FirstLua", "FirstUtil.ExitApp(false)\n"}}));
    fx.BuildPackage();
    fx.server.FailFirst(1000000);  // the check file never comes
    auto r = RunKz9Shell(RunLine(fx, " --yes"));
    EXPECT_EQ(r.code, 3) << r.out << "the check file's exit code once --yes gives up";
    EXPECT_NE(r.out.find("loading: alert: "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("check.txt"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("the same alert came back 3 times"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("start-up stopped: the check file check.txt could not be used"), std::string::npos) << r.out;
    // Each OK restarted the check: main, main, backup per attempt.
    EXPECT_GE(fx.server.RequestCount(), 9u) << r.out;
}

}  // namespace
}  // namespace kz9::test
#endif
