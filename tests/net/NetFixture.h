#pragma once
// Shared pieces of the connection tests: the telemetry records the socket layer sends (from either
// thread), and a Lua host (MainLua) whose ListenerToc / ListenerAllToc globals receive the frames.
#include <gtest/gtest.h>

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "net/SocketLayer.h"
#include "support/EngineTest.h"

struct lua_State;

namespace kz9 {
class MainLua;
namespace engine {
class LuaState;
}
}  // namespace kz9

namespace kz9::test {

struct NetRecord {
    std::string text;
    int type;
    bool isRepeat;
};

class RecordCapture {
public:
    RecordCapture();   // installs itself as the record sink
    ~RecordCapture();  // restores the default sink
    std::vector<NetRecord> Records() const;
    std::vector<NetRecord> OfType(int type) const;
};

// A MainLua host (made inside an EngineTest) whose first script defines receivers that append
// {kind, body, type, all} to the global table "got"; `extra` is appended to that script.
class LuaFrames {
public:
    explicit LuaFrames(const std::string& extra = {});
    lua_State* L() const { return L_; }
    engine::LuaState& Env() const;
    void Run(const std::string& chunk);  // fails the test on a Lua error
    int Count();                          // #got
    std::string Body(int i);              // got[i].body, 1-based
    int SocketType(int i);
    bool ViaAll(int i);                   // delivered through ListenerAllToc

private:
    std::shared_ptr<MainLua> host_;
    lua_State* L_;
};

// EngineTest with a loopback address as parameter.
class LoopbackEngineTest : public EngineTest, public ::testing::WithParamInterface<const char*> {};

std::vector<std::uint8_t> Bytes(std::initializer_list<int> values);
std::vector<std::uint8_t> Concat(std::initializer_list<std::vector<std::uint8_t>> parts);

// The loopback addresses the connection tests run on.
inline const char* const kLoopbacks[] = {"127.0.0.1", "::1"};

}  // namespace kz9::test
