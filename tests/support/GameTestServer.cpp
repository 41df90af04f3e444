/*
 * Lets a test wait on the loopback game server by re-checking its counters from the test's own
 * thread until they match or the time runs out.
 */
#include "support/GameTestServer.h"

#include <stdexcept>
#include <thread>

namespace kz9::test {

std::unique_ptr<GameTestServer> GameTestServer::Start(const std::string& address) {
    try {
        return std::make_unique<GameTestServer>(address, 0);
    } catch (const std::runtime_error&) {
        // Any std::runtime_error from the constructor counts as an address that cannot be bound.
        return nullptr;
    }
}

bool GameTestServer::WaitForConnections(int count, std::chrono::milliseconds timeout) const {
    // An exact match: with count 2, a third open connection keeps this waiting.
    return PollUntil([&] { return Connections() == count; }, timeout);
}

bool GameTestServer::WaitForBodies(std::size_t count, std::chrono::milliseconds timeout) const {
    return PollUntil([&] { return ReceivedBodies().size() >= count; }, timeout);
}

bool PollUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout,
               const std::function<void()>& step) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        if (step) step();
        if (done()) return true;
        // Tested after done, so even a zero time-out gets one check.
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

}  // namespace kz9::test
