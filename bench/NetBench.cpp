// Frames per second from a loopback game server to a script: through ProtoLayer.ReceiveAll and the
// Lua host's ListenerToc, beside a raw baseline in the same run (a plain non-blocking recv loop
// that cuts the frames by hand, pushes each body as a Lua string and calls a Lua function). Bodies
// are 16 bytes; one round asks the server for a burst of 10,000 frames and drains it.
#include <benchmark/benchmark.h>

#include <lua.hpp>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/assets/Asset.h"
#include "engine/core/Clock.h"
#include "engine/core/GameObject.h"
#include "engine/core/Player.h"
#include "engine/lua/LuaState.h"
#include "net/ProtoLayer.h"
#include "net/testing/GameServer.h"
#include "scripting/MainLua.h"

namespace {

using kz9::net::GameServer;
// Measures how quickly bursts of framed messages reach a Lua function, once through the engine's
// layers and once through a hand-written socket loop. HostRig and RawRig each connect to the
// shared Server() in their constructor and expose Round(), which sends one burst request and
// returns when the script has seen each frame of it. The templates BM_Path and Seconds drive
// either rig through that method. Totals in a rig and in its script only grow, so a rig has to
// finish one round before starting the next.
constexpr int kBurst = 10000;
constexpr int kBodySize = 16;
// Used both for ProtoLayer's constructor and for each raw recv, so the two paths are set up with
// the same figure.
constexpr int kReadSize = 4096;

// Built once and kept, so a round pays only for sending it. With the present constants the control
// text is "burst 10000 16".
const std::vector<std::uint8_t>& BurstRequest() {
    static const auto frame = GameServer::Frame(
        GameServer::KindControl, "burst " + std::to_string(kBurst) + " " + std::to_string(kBodySize));
    return frame;
}

// Port 0 lets the system choose a free port, so clients must ask Port() for the real one. The
// server starts on first use and is shared by the rigs.
GameServer& Server() {
    static GameServer server("127.0.0.1", 0);
    return server;
}

// Pops what it pushed, so it can be called any number of times without growing the Lua stack. A
// missing or non-numeric count reads as 0.
lua_Integer LuaCount(lua_State* L) {
    lua_getglobal(L, "count");
    lua_Integer n = lua_tointeger(L, -1);
    lua_pop(L, 1);
    return n;
}

// The host's path: a MainLua whose ListenerToc counts, one ProtoLayer.
class HostRig {
public:
    HostRig() : player_(std::make_unique<kz9::engine::Player>(std::make_shared<kz9::engine::ManualClock>())) {
        const std::string first = "count = 0 function ListenerToc(bytes, t) count = count + 1 end";
        // The script is stored before MainLua is created below, so that it is in place when the
        // component comes to life.
        kz9::MainLua::LuaDic["First.FirstLua"] = std::make_shared<kz9::engine::TextAsset>(
            "First.FirstLua", std::vector<std::uint8_t>(first.begin(), first.end()));
        host_ = kz9::engine::GameObject::Create("Main")->AddComponent<kz9::MainLua>();
        // Borrowed from the host's environment: it is valid only while host_ lives, and Round must
        // not run after that.
        L_ = host_->GetEnv()->L();
        proto_ = std::make_unique<kz9::ProtoLayer>(kReadSize, std::vector<std::uint8_t>{});
        proto_->client.Connect("127.0.0.1", Server().Port(), false);
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        // Spins without sleeping until the connect attempt has reported back, for five seconds at
        // most.
        while (!proto_->client.connectback && std::chrono::steady_clock::now() < deadline) {
        }
        if (!proto_->client.connectbackResult) throw std::runtime_error("bench: no connection to the game server");
    }
    ~HostRig() {
        // The connection goes first, then the script host, then the player, the reverse of the
        // order in which they were built.
        proto_.reset();
        host_.reset();
        player_.reset();
    }
    void Round() {
        // The script's count is not reset between rounds, so the target is cumulative: 10,000
        // after the first round, 20,000 after the second.
        expected_ += kBurst;
        proto_->SendBytes(BurstRequest());
        while (LuaCount(L_) < expected_) proto_->ReceiveAll();
    }

private:
    std::unique_ptr<kz9::engine::Player> player_;
    std::shared_ptr<kz9::MainLua> host_;
    lua_State* L_ = nullptr;
    std::unique_ptr<kz9::ProtoLayer> proto_;
    lua_Integer expected_ = 0;
};

// The baseline: no host layers at all.
class RawRig {
public:
    // At most one incomplete frame is carried between reads, under 65,537 bytes with a two-byte
    // length, so another 4,096 bytes still fit in these 262,144.
    RawRig() : L_(luaL_newstate()), buf_(64 * kReadSize) {
        luaL_openlibs(L_);
        luaL_dostring(L_, "count = 0 function Listener(bytes, t) count = count + 1 end");
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(static_cast<std::uint16_t>(Server().Port()));
        ::inet_pton(AF_INET, "127.0.0.1", &addr.sin_addr);
        // Turns off Nagle's algorithm, so the small request is not held back waiting for more
        // data.
        int one = 1;
        ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        if (::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0)
            throw std::runtime_error("bench: raw connect failed");
    }
    ~RawRig() {
        ::close(fd_);
        lua_close(L_);
    }
    void Round() {
        expected_ += kBurst;
        ::send(fd_, BurstRequest().data(), BurstRequest().size(), MSG_NOSIGNAL);
        while (delivered_ < expected_) {
            ssize_t n = ::recv(fd_, buf_.data() + len_, kReadSize, MSG_DONTWAIT);
            // A non-blocking recv gives -1 when nothing has arrived yet, so the loop polls again.
            if (n <= 0) continue;
            len_ += static_cast<std::size_t>(n);
            std::size_t at = 0;
            while (len_ - at >= 2) {
                // The length is big-endian and excludes its own two bytes: 0x00 0x10 means a body
                // of 16, so the whole frame takes 18.
                std::size_t body = (std::size_t(buf_[at]) << 8) | buf_[at + 1];
                // The body is not all here yet; its header stays unread so the next pass can cut
                // the frame from the start.
                if (len_ - at - 2 < body) break;
                lua_getglobal(L_, "Listener");
                lua_pushlstring(L_, reinterpret_cast<const char*>(buf_.data() + at + 2), body);
                lua_pushinteger(L_, 0);
                lua_call(L_, 2, 0);
                ++delivered_;
                at += 2 + body;
            }
            // Moves the unfinished tail to the front. A 4,096-byte read starting on a frame
            // boundary holds 227 frames of 18 bytes (4,086) and leaves 10 to move.
            std::memmove(buf_.data(), buf_.data() + at, len_ - at);
            len_ -= at;
        }
        // delivered_ counts calls made from C++; this confirms once per round that the script
        // counted as many, outside the receive loop.
        if (LuaCount(L_) != expected_) throw std::runtime_error("bench: raw path lost frames");
    }

private:
    lua_State* L_;
    int fd_ = -1;
    std::vector<std::uint8_t> buf_;
    std::size_t len_ = 0;
    lua_Integer delivered_ = 0, expected_ = 0;
};

template <class Rig>
void BM_Path(benchmark::State& state) {
    Rig rig;
    for (auto _ : state) rig.Round();
    state.SetItemsProcessed(state.iterations() * kBurst);
}
// Real time is used because the round also waits on the server and the socket, which this thread's
// CPU time would not show in full.
BENCHMARK(BM_Path<HostRig>)->Name("NetFrames16B/host_ReceiveAll_ListenerToc")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Path<RawRig>)->Name("NetFrames16B/raw_recv_lua_call")->Unit(benchmark::kMillisecond)->UseRealTime();

template <class Rig>
double Seconds(Rig& rig) {
    auto t0 = std::chrono::steady_clock::now();
    rig.Round();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Both paths, alternating round by round; best round of each. ratio = host fps / raw fps.
void BM_NetRatio(benchmark::State& state) {
    HostRig host;
    RawRig raw;
    // Start values in seconds, far above any real round, so the first measurement replaces them.
    double h = 1e9, r = 1e9;
    for (auto _ : state) {
        h = std::min(h, Seconds(host));
        r = std::min(r, Seconds(raw));
    }
    state.counters["host_fps"] = kBurst / h;
    state.counters["raw_fps"] = kBurst / r;
    // Seconds are inverse to frame rate, so this equals host_fps / raw_fps: with h = 4 ms and r =
    // 2 ms the rates are 2.5 and 5 million, and the ratio is 0.5.
    state.counters["ratio"] = r / h;
}
BENCHMARK(BM_NetRatio)->Name("NetFrames16B/ratio")->Iterations(30)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
