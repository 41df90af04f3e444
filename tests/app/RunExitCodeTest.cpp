// A `kz9 run` without a person at the screen ends a start-up that stops for good with one line on
// standard output, naming the step and the URL, and the step's exit code.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

#include "support/ContentFixture.h"
#include "support/Kz9Command.h"

#ifdef KZ9_EXE
namespace kz9::test {
namespace {
namespace fs = std::filesystem;

// Counts matches that do not overlap, as the search resumes behind each one: "aa" is found once in
// "aaa". The searched text must not be empty, or the position would never advance.
std::size_t Count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = 0; (at = text.find(what, at)) != std::string::npos; at += what.size()) ++n;
    return n;
}

TEST(RunExitCodeTest, AStoppedStartUpEndsWithOneLineAndItsCode) {
    // The first script leaves the app at once, so the good start-up can end by itself well before
    // its 30 second limit.
    const Bytes scripts = MakeScriptArchive({{"First.FirstLua", "FirstUtil.ExitApp(false)\n"}});
    struct Case {
        const char* name;
        // Runs after the standard package folder is laid out and before it is zipped. It can
        // therefore change what the server offers as well as what goes into the package.
        std::function<void(ContentFixture&)> serve;
        std::string extra;  // more options of the run
        int code;
        std::string line;  // after the server's address
    };
    const Case cases[] = {
        {"no check file", [](ContentFixture&) {}, "", 3,
         "start-up stopped: the check file check.txt could not be used: {server}cdnres-bak/check.txt: HTTP/1.1 404"},
        {"no check file, no loading screen",
         [](ContentFixture& f) { fs::remove(f.packRoot / "Android/firstui/firstloadingview.ab"); }, " --yes", 3,
         "start-up stopped: the check file check.txt could not be used: {server}cdnres-bak/check.txt"},
        {"no version file", [](ContentFixture& f) { f.ContentFile("cdnres/check.txt", ""); }, "", 4,
         "start-up stopped: the server's version file version.txt could not be used: {server}cdnres-bak/version.txt"},
        {"checksum mismatch",
         [&scripts](ContentFixture& f) {
             // The version file is written last so that the one served names 1234abcd. The archive
             // is intact but its CRC-32 differs from that value, which leads to the checksum step
             // and code 6.
             f.ServerVersion("1.0.1", scripts);
             f.ContentFile("cdnres/version.txt", "version = 1.0.1\nfirstVersion = 1234abcd\n");
         },
         "", 6,
         "start-up stopped: lua_first.ab failed its checksum: {server}cdnres/1.0.1/lua_first.ab: its CRC-32 is not "
         "firstVersion 1234abcd of version.txt (exit 6)"},
        {"a good start-up", [&scripts](ContentFixture& f) { f.ServerVersion("1.0.1", scripts); }, "", 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new fixture for each case: files removed or served for one case must not carry over
        // into the next.
        ContentFixture fx;
        fx.StandardPackage();
        // Has to stay between the two calls around it: the case that removes the loading screen
        // deletes a file StandardPackage put there, and after BuildPackage the deletion would no
        // longer affect the package.
        c.serve(fx);
        fx.BuildPackage();
        auto r = RunKz9Stdout("run --package " + fx.packagePath() + " --data " + fx.data.str() + " --fps 0 --seconds 30" +
                           c.extra);
        EXPECT_EQ(r.code, c.code) << r.out;
        // An empty line marks the case that must succeed; there is no message to look for, only
        // the absence of one.
        if (c.line.empty()) {
            EXPECT_EQ(r.out.find("start-up stopped"), std::string::npos) << r.out;
            continue;
        }
        std::string line = c.line;
        // The server's address is known only once the fixture exists, so the table holds a
        // placeholder, 8 characters long. Url("/") already ends in a slash, which is why the
        // table's text goes on without one. Each line that is not empty must contain the
        // placeholder, or replace would throw.
        line.replace(line.find("{server}"), 8, fx.server.Url("/"));
        // Exactly one: finding the text would not notice a message printed twice.
        EXPECT_EQ(Count(r.out, "start-up stopped"), 1u) << r.out;
        EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
    }
}

// With a terminal on both ends (a pseudo-terminal from script(1)) a person decides: the alert stays
// up, and the run ends at its limit with 0.
TEST(RunExitCodeTest, AnInteractiveRunKeepsTheAlert) {
    if (!fs::exists("/usr/bin/script")) GTEST_SKIP() << "no script(1) for a pseudo-terminal";
    // Nothing is put on the server, as in the first case of the table above. The same missing
    // check file ends that run with 3 and this one with 0; the terminal makes the difference.
    ContentFixture fx;
    fx.StandardPackage();
    fx.BuildPackage();
    const std::string run = std::string(KZ9_EXE) + " run --package " + fx.packagePath() + " --data " + fx.data.str() +
                            " --fps 0 --seconds 3";
    CommandResult r;
    // With -e, script(1) passes on the exit status of the command it runs; without it the status
    // checked below would not be the run's own. The last argument sends script's record of the
    // session to /dev/null, so no file is left behind.
    FILE* p = ::popen(("/usr/bin/script -qec '" + run + "' /dev/null </dev/null 2>&1").c_str(), "r");
    ASSERT_NE(p, nullptr);
    char buf[4096];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) r.out.append(buf, n);
    int status = ::pclose(p);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << r.out;
    EXPECT_NE(r.out.find("could not fetch check.txt"), std::string::npos) << "the alert is drawn\n" << r.out;
    EXPECT_EQ(r.out.find("start-up stopped"), std::string::npos) << r.out;
}

TEST(RunExitCodeTest, HelpDocumentsEveryExitCode) {
    auto r = RunKz9Shell("run --help");
    ASSERT_EQ(r.code, 0);
    // The line break and two blanks tie each code to the start of a help line, so a digit
    // elsewhere in the text does not count. The blank behind it keeps 1 from matching 130.
    for (const char* code : {"\n  0 ", "\n  1 ", "\n  2 ", "\n  3 ", "\n  4 ", "\n  5 ", "\n  6 ", "\n  7 ", "\n  8 ",
                             "130, 143"})
        EXPECT_NE(r.out.find(code), std::string::npos) << code << "\n" << r.out;
}

}  // namespace
}  // namespace kz9::test
#endif
