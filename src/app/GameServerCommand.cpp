// kz9 game-server [--port N] [--bind ADDR]: the loopback game server of the demo and the tests. It
// answers handshakes and heartbeats, echoes frames and takes control commands (see
// net/testing/GameServer.h). Stops on SIGINT or SIGTERM.
#include <CLI/CLI.hpp>

#include <boost/asio/ip/address.hpp>

#include <csignal>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>

#include "app/Command.h"
#include "engine/core/BuildSettings.h"
#include "net/testing/GameServer.h"

namespace kz9::app {
namespace {

struct GameServerArgs {
    int port = -1;  // -1: the build setting
    std::string bind = "127.0.0.1";
};

void RunGameServer(const GameServerArgs& a) {
    // A test peer that echoes whatever it gets stays on this machine.
    boost::system::error_code ec;
    auto address = boost::asio::ip::make_address(a.bind, ec);
    if (ec || !address.is_loopback())
        throw std::runtime_error("--bind must be a loopback address (127.0.0.1 or ::1), got \"" + a.bind + "\"");
    const int port = a.port >= 0 ? a.port : static_cast<int>(engine::BuildSettings::GetInt("net.gameServerPort"));

    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &set, nullptr);  // before the server's thread starts
    net::GameServer server(a.bind, port);
    std::printf("game server on %s port %d\n", a.bind.c_str(), server.Port());
    std::fflush(stdout);
    int sig = 0;
    sigwait(&set, &sig);
}

CommandRegistrar reg("game-server", 44, [](CLI::App& root) {
    auto* cmd = root.add_subcommand("game-server", "Run the loopback game server (handshakes, heartbeats, echo, faults)");
    auto a = std::make_shared<GameServerArgs>();
    cmd->add_option("--port", a->port, "Port (0 = any free port; default: the build setting net.gameServerPort)")
        ->check(CLI::Range(0, 65535));
    cmd->add_option("--bind", a->bind, "Loopback address to listen on")->capture_default_str();
    cmd->callback([a] {
        try {
            RunGameServer(*a);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "kz9 game-server: %s\n", e.what());
            SetExitCode(1);
        }
    });
});

}  // namespace
}  // namespace kz9::app
