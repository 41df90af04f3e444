#pragma once
// Shared pieces of the connection tests: the telemetry records the socket layer sends (from either
// thread), and a real Lua state whose ListenerToc / ListenerAllToc globals receive the frames.
#include <gtest/gtest.h>

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "net/SocketLayer.h"

struct lua_State;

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

// A Lua state with receivers that append {kind, body, socketType, all} to the global table "got".
class LuaFrames {
public:
    LuaFrames();   // routes delivered frames into this state
    ~LuaFrames();
    lua_State* L() const { return L_; }
    void Run(const std::string& chunk);  // fails the test on a Lua error
    int Count();                          // #got
    std::string Body(int i);              // got[i].body, 1-based
    int SocketType(int i);
    bool ViaAll(int i);                   // delivered through ListenerAllToc

private:
    lua_State* L_;
};

std::vector<std::uint8_t> Bytes(std::initializer_list<int> values);
std::vector<std::uint8_t> Concat(std::initializer_list<std::vector<std::uint8_t>> parts);

// The loopback addresses the connection tests run on.
inline const char* const kLoopbacks[] = {"127.0.0.1", "::1"};

}  // namespace kz9::test
