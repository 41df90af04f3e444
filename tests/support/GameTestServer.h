#pragma once
// The loopback game server (net/testing/GameServer) for tests, plus polling helpers. Tests poll
// with 1 ms pauses until a condition holds, never longer than the given time-out.
//   auto server = kz9::test::GameTestServer::Start("::1");
//   if (!server) GTEST_SKIP() << "::1 cannot be bound";
#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "net/testing/GameServer.h"

namespace kz9::test {

class GameTestServer : public net::GameServer {
public:
    using net::GameServer::GameServer;
    // A server on an ephemeral port of the address; nullptr when the address cannot be bound.
    static std::unique_ptr<GameTestServer> Start(const std::string& address);

    bool WaitForConnections(int count, std::chrono::milliseconds timeout = std::chrono::seconds(5)) const;
    bool WaitForBodies(std::size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(5)) const;
};

// Calls step (when given) then tests done, every millisecond, until done holds or the time is up.
bool PollUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = std::chrono::seconds(5),
               const std::function<void()>& step = {});

}  // namespace kz9::test
