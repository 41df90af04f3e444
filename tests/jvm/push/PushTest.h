#pragma once
// Fixture of the push tests: the JVM fixture with a fresh Java push proxy, a Lua state with every
// export, and the scripts' lines collected in the global table `got`.
#include <lua.hpp>

#include <string>
#include <vector>

#include "engine/lua/LuaState.h"
#include "jvm/JvmTest.h"
#include "sdk/push/TPNSProxy.h"

namespace kz9::test {

class PushTest : public JvmTest {
protected:
    void SetUp() override {
        JvmTest::SetUp();
        Java().CallStatic("reset");
        lua = std::make_unique<engine::LuaState>();
        lua->DoString(R"(
            got = {}
            function note(...) local t = {} for i = 1, select("#", ...) do t[i] = tostring((select(i, ...))) end got[#got + 1] = table.concat(t, " ") end
            function ok(s) note("ok", s) end
            function fail(code, msg) note("fail", code, msg) end
        )");
    }
    void TearDown() override {
        engine::java::JavaClass::Find("com.quorvasdk.txpushsdk.Commands").CallStatic("stop");
        Java().CallStatic("reset");
        JvmTest::TearDown();
        lua.reset();
    }

    static engine::java::JavaClass Java() { return engine::java::JavaClass::Find(TPNSProxy::kJavaClass); }
    static engine::java::JavaObject JavaProxy() { return Java().CallStatic<engine::java::JavaObject>("Instance"); }
    static void Command(const std::string& line) { Java().CallStatic("command", line); }

    void Run(const std::string& chunk) { lua->DoString(chunk); }
    // Lets the Java side send what it queued, then the frames that deliver it.
    void Deliver() {
        JavaProxy().Call("awaitIdle");
        StepFrames(2);
    }
    // The lines the scripts noted so far, then cleared.
    std::vector<std::string> Got() {
        lua_State* L = lua->L();
        lua_getglobal(L, "got");
        std::vector<std::string> out;
        for (lua_Integer i = 1, n = static_cast<lua_Integer>(lua_rawlen(L, -1)); i <= n; ++i) {
            lua_rawgeti(L, -1, i);
            out.push_back(lua_tostring(L, -1));
            lua_pop(L, 1);
        }
        lua_pop(L, 1);
        lua->DoString("got = {}");
        return out;
    }
    std::size_t GotCount() {
        lua_State* L = lua->L();
        lua_getglobal(L, "got");
        std::size_t n = lua_rawlen(L, -1);
        lua_pop(L, 1);
        return n;
    }
    // What the Java proxy was asked, in order.
    static std::vector<std::string> JavaCalls() {
        auto arr = JavaProxy().Call<engine::java::JavaObject>("calls");
        auto array = engine::java::JavaClass::Find("java.lang.reflect.Array");
        std::vector<std::string> out;
        for (int i = 0, n = array.CallStatic<int>("getLength", arr); i < n; ++i)
            out.push_back(array.CallStatic<engine::java::JavaObject>("get", arr, i).ToString());
        return out;
    }
    static std::string AllConsole() {
        std::string s;
        for (auto c : {engine::LogChannel::Info, engine::LogChannel::Warning, engine::LogChannel::Error,
                       engine::LogChannel::Exception})
            s += ConsoleText(c) + "\n";
        return s;
    }

    std::unique_ptr<engine::LuaState> lua;
};

}  // namespace kz9::test
