// kz9 game-server as a process: it prints its port, answers the handshake and heartbeats, obeys an
// in-band split command, and stops on SIGTERM; a non-loopback bind address is refused.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "net/NetFixture.h"
#include "net/SocketLayer.h"
#include "net/testing/GameServer.h"
#include "support/GameTestServer.h"

extern char** environ;

namespace kz9 {
namespace {

using net::GameServer;

// Owns one child process. A pid of -1 means there is nothing left to stop or reap. The destructor
// covers tests that leave early through a failed ASSERT, so no server outlives its test.
struct Spawned {
    pid_t pid = -1;
    std::string firstLine;
    // Needs a live pid, since kill with -1 addresses every process the user may signal. Returns
    // the exit code, or -1 if the signal itself ended the child; a result of 0 therefore shows
    // that the server handled SIGTERM and left by itself.
    int Stop() {
        int status = 0;
        ::kill(pid, SIGTERM);
        ::waitpid(pid, &status, 0);
        pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    ~Spawned() {
        if (pid > 0) Stop();
    }
};

// Starts the verb with its stdout and stderr on a pipe; reads the first line.
void Spawn(Spawned& s, std::vector<std::string> args) {
    // ASSERT macros work only in functions returning void, hence the result goes into s. A failed
    // ASSERT leaves just this function; the calling test goes on with an empty firstLine and fails
    // on that.
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, fds[1], 1);
    posix_spawn_file_actions_adddup2(&fa, fds[1], 2);
    posix_spawn_file_actions_addclose(&fa, fds[0]);
    args.insert(args.begin(), {KZ9_EXE, "game-server"});
    std::vector<char*> argv;
    // The pointers refer to the strings inside args, so the verb has to be inserted before this
    // loop: a later insert could move the strings and leave argv dangling.
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    ASSERT_EQ(posix_spawn(&s.pid, KZ9_EXE, &fa, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&fa);
    ::close(fds[1]);
    // The parent's copy of the write end is closed by now. Were it still open, a child that exits
    // without printing would leave fgets waiting forever instead of seeing the end of the pipe.
    FILE* in = ::fdopen(fds[0], "r");
    char line[512] = {};
    if (in && std::fgets(line, sizeof line, in)) s.firstLine = line;
    if (in) std::fclose(in);
}

// Collects bytes for up to five seconds, as one frame may arrive in several pieces. On a timeout
// the text is shorter than size, and if more bytes were waiting it is longer; either way the
// caller's comparison fails.
std::string ReadFrame(SocketLayer& s, std::size_t size) {
    std::string got;
    std::vector<std::uint8_t> buf(256);
    test::PollUntil([&] { return got.size() >= size; }, std::chrono::seconds(5), [&] {
        int n = s.Receive(buf);
        got.append(reinterpret_cast<char*>(buf.data()), static_cast<std::size_t>(n));
    });
    return got;
}

std::string Text(const std::vector<std::uint8_t>& b) { return {b.begin(), b.end()}; }

using GameServerCommandTest = test::EngineTest;

TEST_F(GameServerCommandTest, ServesHandshakeHeartbeatAndSplitsOnRequest) {
    test::RecordCapture records;
    Spawned server;
    Spawn(server, {"--port", "0"});
    const std::string prefix = "game server on 127.0.0.1 port ";
    ASSERT_EQ(server.firstLine.rfind(prefix, 0), 0u) << server.firstLine;
    // stoi stops at the first character that is not a digit, so the line end after the port does
    // no harm.
    const int port = std::stoi(server.firstLine.substr(prefix.size()));

    SocketLayer s;
    s.Connect("127.0.0.1", port, false);
    ASSERT_TRUE(test::PollUntil([&] { return s.connectback.load(); }));
    ASSERT_TRUE(s.connectbackResult);
    s.SendBytes(GameServer::Frame(2, "login"));
    // A frame is its text plus 3 bytes in front: "connected" has 9 letters, which makes 12. In the
    // same way "reconnected" gives 11 + 3 = 14 and "beat" gives 4 + 3 = 7.
    EXPECT_EQ(ReadFrame(s, 12), Text(GameServer::Frame(2, "connected")));
    s.SendBytes(GameServer::Frame(2, "reconnect 7"));
    EXPECT_EQ(ReadFrame(s, 14), Text(GameServer::Frame(2, "reconnected")));
    // Cut at bytes 1 and 3: the pong still arrives whole and unchanged.
    s.SendBytesAsync(GameServer::Frame(GameServer::KindControl, "split 1 3"));
    s.SendBytesAsync(GameServer::Frame(5, "beat"));
    EXPECT_EQ(ReadFrame(s, 7), Text(GameServer::Frame(6, "beat")));
    s.SendBytesAsync(GameServer::Frame(GameServer::KindControl, "close"));
    // The closed connection is noticed while receiving, so the poll step keeps calling Receive
    // until the exception flag goes up or five seconds pass.
    ASSERT_TRUE(test::PollUntil([&] { return s.IsSockeException.load(); }, std::chrono::seconds(5), [&] {
        std::vector<std::uint8_t> buf(64);
        s.Receive(buf);
    }));
    EXPECT_TRUE(records.Records().empty());
    EXPECT_EQ(server.Stop(), 0);
}

TEST_F(GameServerCommandTest, RefusesAnAddressOffThisMachine) {
    Spawned server;
    Spawn(server, {"--bind", "0.0.0.0", "--port", "0"});
    EXPECT_NE(server.firstLine.find("--bind must be a loopback address"), std::string::npos) << server.firstLine;
    int status = 0;
    ::waitpid(server.pid, &status, 0);
    // The child ended on its own and was reaped just above. Without this reset the destructor
    // would signal a process id that may already belong to another process.
    server.pid = -1;
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
}

}  // namespace
}  // namespace kz9
