// The README's first-hour block, run as it stands in a shell: a new project is made, published,
// served and booted to its first script. Only the port is changed, to a free one.
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>

#include "support/TempDir.h"

#ifdef KZ9_EXE
namespace kz9::test {
namespace {
namespace fs = std::filesystem;

// Binding to port 0, which the zeroed address holds, makes the kernel choose an unused port, and
// getsockname reads the choice back. The socket is closed before returning so that the server
// started later can bind the same number. If bind or getsockname fails the result is 0, which the
// test's ASSERT_GT turns into a failure.
int FreePort() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0)
        port = ntohs(a.sin_port);
    ::close(fd);
    return port;
}

// The sh block that follows the line naming this test.
std::string ReadmeBlock() {
    // A three-step scan: look for the marker line, then for a line that is exactly ```sh, then
    // collect until the closing fence. Blocks before the marker are passed over. A missing marker
    // or an unclosed block gives an empty string, which the test reports as having no first-hour
    // block.
    std::istringstream in(ReadFile(fs::path(KZ9_SOURCE_DIR) / "README.md"));
    std::string line, block;
    bool marked = false, inside = false;
    while (std::getline(in, line)) {
        if (!marked) {
            marked = line.find("FirstHourTest.cpp runs this block") != std::string::npos;
        } else if (!inside) {
            inside = line == "```sh";
        } else if (line == "```") {
            return block;
        } else {
            block += line + "\n";
        }
    }
    return {};
}

std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
    // The search resumes behind the inserted text, so a replacement that contains the searched
    // text is not replaced again: with port 38080 for 8080, starting over at the same place would
    // never end.
    for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
        text.replace(at, from.size(), to);
    return text;
}

TEST(FirstHourTest, TheReadmeScaffoldCommandsBootTheNewProjectToItsFirstScript) {
    std::string block = ReadmeBlock();
    ASSERT_NE(block.find("kz9 new"), std::string::npos) << "no first-hour block in README.md";
    const int port = FreePort();
    ASSERT_GT(port, 0);
    block = ReplaceAll(block, "8080", std::to_string(port));

    TempDir dir;
    // The block puts the checkout's build/ on PATH; this build's kz9 stands in for it.
    const std::string bin = fs::path(KZ9_EXE).parent_path().string();
    // Plain text to C++; it must match the README's line to the letter. Without the check below, a
    // reworded README line would stay unreplaced, and since the script runs inside the temporary
    // folder, $PWD/build would point to a folder there.
    const std::string onPath = "export PATH=$PWD/build:$PATH";
    ASSERT_NE(block.find(onPath), std::string::npos) << block;
    // With set -e the first failing command ends the script and gives the test its exit code. The
    // trap stops the last background job on every ordinary exit; a job left running would hold the
    // output pipe open and the read loop below would not reach its end.
    dir.Write("first-hour.sh", "set -e\ntrap 'kill $! 2>/dev/null || true' EXIT\n" +
                                   ReplaceAll(block, onPath, "export PATH=" + bin + ":$PATH"));
    const std::string cmd = "cd " + dir.str() + " && TMPDIR=" + dir.str() + " sh " + (dir / "first-hour.sh").string() + " 2>&1";
    std::string out;
    FILE* p = ::popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    char buf[4096];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    int status = ::pclose(p);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << out;
    for (const char* seen : {"new game project in", "version.txt: firstVersion=", "result: ok",
                             "game: First/FirstLua.lua runs (package 1.0.0, content 1.0.1)",
                             "loading: progress: 100% Hello from First/FirstLua.lua, content 1.0.1"})
        EXPECT_NE(out.find(seen), std::string::npos) << seen << "\n" << out;
    // An exit code of 0 does not rule out errors that were only logged, so the whole output is
    // searched for them as well.
    EXPECT_EQ(out.find("[error]"), std::string::npos) << out;
    EXPECT_EQ(out.find("[exception]"), std::string::npos) << out;
}

}  // namespace
}  // namespace kz9::test
#endif
