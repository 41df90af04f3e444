// The Lua host on a stepped Player: the first chunk from the script table, the per-frame and
// quit moments, the reference clean-up, lazily found message receivers and the single instance.
#include <gtest/gtest.h>

#include "engine/assets/Asset.h"
#include "engine/lua/LuaCall.h"
#include "engine/lua/LuaError.h"
#include "base/CommonVar.h"
#include "scripting/MainLua.h"
#include "support/EngineTest.h"

namespace kz9 {
namespace {
using engine::LogChannel;

// The script table is static while each host has its own Lua state, so the helpers split the same
// way: scripts are registered before a host exists, and globals are read through the host under
// test.
class MainLuaTest : public test::EngineTest {
protected:
    static void Script(const std::string& name, const std::string& text) {
        MainLua::LuaDic[name] = std::make_shared<engine::TextAsset>(name, engine::Bytes(text.begin(), text.end()));
    }
    // The table entry has to come first. AddComponent runs the first chunk before it returns,
    // which is why tests read its globals or its logged error without stepping a frame.
    std::shared_ptr<MainLua> StartHost(const std::string& first) {
        Script("First.FirstLua", first);
        return engine::GameObject::Create("Main")->AddComponent<MainLua>();
    }
    // A global of the host's state as text ("nil" when absent).
    static std::string Global(MainLua& host, const char* name) {
        lua_State* L = host.GetEnv()->L();
        lua_getglobal(L, name);
        // luaL_tolstring pushes the converted text above the original value, so two slots are
        // popped. The text is copied into s before the pop because Lua may free it afterwards.
        // Booleans come back as "true" or "false", and the integer 3 as "3".
        std::string s = luaL_tolstring(L, -1, nullptr);
        lua_pop(L, 2);
        return s;
    }
    static int Count(LogChannel ch, const std::string& fragment) {
        int n = 0;
        // Adds one for each matching line, however often the fragment occurs within it.
        for (auto& l : engine::Console::Lines(ch)) n += l.text.find(fragment) != std::string::npos;
        return n;
    }
};

TEST_F(MainLuaTest, FrameCallsPassGameTimeAndRunLateUpdate) {
    auto host = StartHost(R"(
        frames, late, last = 0, 0, ''
        function Update(t, rt, dt) frames = frames + 1; last = string.format('%.4f %.4f', t, dt) end
        function LateUpdate() late = late + 1 end
    )");
    StepFrames(3);
    EXPECT_EQ(Global(*host, "frames"), "3");
    EXPECT_EQ(Global(*host, "late"), "3");
    // Three steps of 1/60 s give t = 3/60 = 0.0500 and dt = 0.0167, so the last Update sees time
    // that already includes its own frame.
    EXPECT_EQ(Global(*host, "last"), "0.0500 0.0167");
}

TEST_F(MainLuaTest, CleanUpRunsEveryHundredthFrameWithoutUpdate) {
    auto host = StartHost("function kept() end");
    int frame = 0;
    for (int due : {100, 200, 300}) {
        // The returned reference is a temporary that dies at the end of this statement. That only
        // queues its release in the Lua state, so the pending count shows when the host's clean-up
        // runs.
        host->GetEnv()->GetFunction("kept");  // a reference the host drops at once
        ASSERT_EQ(host->GetEnv()->PendingReleaseCount(), 1u);
        // Stops one frame short of the due one: 100 - 1 - 0 = 99 steps in the first pass, then 200
        // - 1 - 100 = 99 in the second. The single step after it must be the one that frees the
        // reference.
        StepFrames(due - 1 - frame);
        EXPECT_EQ(host->GetEnv()->PendingReleaseCount(), 1u) << "freed before frame " << due;
        StepFrames(1);
        EXPECT_EQ(host->GetEnv()->PendingReleaseCount(), 0u) << "not freed on frame " << due;
        frame = due;
    }
}

TEST_F(MainLuaTest, ModuleIsServedOnceThenOnlyFromLuaCache) {
    Script("Game.Rules", "loads = (loads or 0) + 1; return { speed = 3 }");
    // Both requires run inside the first chunk. The first takes the source from LuaDic and the
    // second gets the cached table from package.loaded, so loads stays at 1 and a == b holds.
    auto host = StartHost("local a = require 'Game.Rules'; local b = require 'Game.Rules'; same = a == b");
    EXPECT_EQ(Global(*host, "loads"), "1");
    EXPECT_EQ(Global(*host, "same"), "true");
    // Serving a module removes its source from the table, and the first chunk is no exception.
    EXPECT_EQ(MainLua::LuaDic.count("Game.Rules"), 0u);
    EXPECT_EQ(MainLua::LuaDic.count("First.FirstLua"), 0u);
    try {
        // Clearing package.loaded makes require search again, and with the LuaDic entry used up
        // the search has to end in an error naming the module.
        host->GetEnv()->DoString("package.loaded['Game.Rules'] = nil; require 'Game.Rules'", "again");
        FAIL() << "the served module loaded a second time";
    } catch (const engine::LuaError& e) {
        EXPECT_NE(e.message().find("Game.Rules"), std::string::npos) << e.message();
    }
}

TEST_F(MainLuaTest, QuitFunctionRunsOnceWhetherOrNotTheAppQuitFirst) {
    for (bool quitFirst : {true, false}) {
        SCOPED_TRACE(quitFirst ? "quit, then destroy" : "destroy alone");
        engine::Console::Clear();
        // The flag is static and the first pass leaves it true. Without this reset the second pass
        // could not show that destruction alone sets it.
        CommonVar::IsQuitApp = false;
        auto host = StartHost("function OnApplicationQuit() Engine.Debug.Log('quit called') end");
        StepFrames(1);
        if (quitFirst) {
            player().Quit();
            EXPECT_TRUE(CommonVar::IsQuitApp);
        }
        engine::DestroyImmediate(host->gameObjectPtr());
        // In the first pass the function already ran on Quit, so destroying the host must not call
        // it again. In the second pass destruction is what calls it.
        EXPECT_EQ(Count(LogChannel::Info, "quit called"), 1) << ConsoleText(LogChannel::Info);
        EXPECT_TRUE(CommonVar::IsQuitApp);
        // The local shared_ptr keeps the destroyed component alive, so it can still be asked for
        // its environment, which is gone by now.
        EXPECT_EQ(host->GetEnv(), nullptr);
        EXPECT_FALSE(MainLua::Exists());
    }
}

TEST_F(MainLuaTest, QuitEmptiesEntryPointsButLazyReceiversComeBack) {
    auto host = StartHost(R"(
        frames = 0
        function Update() frames = frames + 1 end
        function ListenerToc(b, t) got = 'first' end
    )");
    StepFrames(2);
    // Quitting drops the stored Update but leaves the Lua state open. Frames therefore stays at 2
    // over the next two steps, while DoString and Global go on working.
    host->OnApplicationQuit();
    StepFrames(2);
    EXPECT_EQ(Global(*host, "frames"), "2");
    // The receiver is redefined after the quit, so the message below arrives only if the host
    // looks the global up again by name. Its three bytes and type 4 give "redefined 3 4".
    host->GetEnv()->DoString("function ListenerToc(b, t) got = 'redefined ' .. #b .. ' ' .. t end");
    const std::uint8_t body[] = {9, 8, 7};
    host->ListenerToc(body, 4);
    EXPECT_EQ(Global(*host, "got"), "redefined 3 4");
}

TEST_F(MainLuaTest, MessageBeforeReceiverExistsIsDroppedAndTheNextDelivered) {
    auto host = StartHost("received = {}");
    // The 0xff byte is sent again below and must reach Lua as 255, showing that the body is passed
    // as raw bytes.
    const std::uint8_t early[] = {1, 0xff};
    host->ListenerToc(early, 1);  // no ListenerToc yet: dropped
    host->ListenerAllToc(early, 1);
    host->GetEnv()->DoString(R"(
        function ListenerToc(b, t) received[#received + 1] = b:byte(1) .. '/' .. #b .. '/' .. t end
        function ListenerAllToc(b, t) all = b:byte(2) end
    )");
    // The zero in the middle checks that the length travels with the data: #b must be 3, where a
    // zero-terminated string would stop at 1.
    const std::uint8_t next[] = {5, 0, 6};
    host->ListenerToc(next, 2);
    host->ListenerAllToc(early, 7);
    // Global reads only by global name, so the values inside the table are first copied to
    // globals. A count of 1 shows that the early message was dropped and not queued for later.
    host->GetEnv()->DoString("count = #received; first = received[1]");
    EXPECT_EQ(Global(*host, "count"), "1");
    EXPECT_EQ(Global(*host, "first"), "5/3/2");
    EXPECT_EQ(Global(*host, "all"), "255");
}

TEST_F(MainLuaTest, SecondHostIsRefusedAndTheFirstKeepsWorking) {
    auto first = StartHost("frames = 0; function Update() frames = frames + 1 end");
    // The refusal is logged and does not escape AddComponent, so the caller still gets a
    // component, one without a Lua environment.
    auto other = engine::GameObject::Create("Other")->AddComponent<MainLua>();
    EXPECT_NE(ConsoleText(LogChannel::Exception).find("MainLua"), std::string::npos)
        << ConsoleText(LogChannel::Exception);
    EXPECT_EQ(other->GetEnv(), nullptr);
    EXPECT_EQ(MainLua::Instance(), first);
    StepFrames(2);
    EXPECT_EQ(Global(*first, "frames"), "2");
    // Destroying a running host sets IsQuitApp and clears the registration. A refused one must do
    // neither, or it would shut down the first.
    engine::DestroyImmediate(other->gameObjectPtr());
    EXPECT_FALSE(CommonVar::IsQuitApp) << "the refused host set the shared shutdown flag";
    EXPECT_EQ(MainLua::Instance(), first);
}

TEST_F(MainLuaTest, ScriptErrorsReachTheExceptionChannelWithTracebackAndFramesGoOn) {
    auto host = StartHost(R"(
        frames = 0
        local function explode() error('boom at frame ' .. frames) end
        function Update()
            frames = frames + 1
            if frames == 2 then explode() end
        end
    )");
    StepFrames(3);
    EXPECT_EQ(Global(*host, "frames"), "3");
    auto lines = engine::Console::Lines(LogChannel::Exception);
    ASSERT_EQ(lines.size(), 1u) << ConsoleText(LogChannel::Exception);
    EXPECT_NE(lines[0].text.find("First.FirstLua:3: boom at frame 2"), std::string::npos) << lines[0].text;
    EXPECT_NE(lines[0].stack.find("stack traceback:"), std::string::npos) << lines[0].stack;
    EXPECT_NE(lines[0].stack.find("in upvalue 'explode'"), std::string::npos) << lines[0].stack;
    // The failing frame did not advance the clean-up counter.
    EXPECT_EQ(host->stepCount(), 2);
}

TEST_F(MainLuaTest, BrokenFirstChunkIsReportedAndTheCounterKeepsRunning) {
    // The first text fails to compile and the second fails while running; both must end as a
    // single logged exception.
    for (const char* first : {"local x = = 1", "error('first chunk failed')"}) {
        SCOPED_TRACE(first);
        engine::Console::Clear();
        auto host = StartHost(first);
        EXPECT_EQ(engine::Console::Lines(LogChannel::Exception).size(), 1u);
        StepFrames(5);
        EXPECT_EQ(host->stepCount(), 5);
        // Frees the single-instance slot, so that the next host is not refused.
        engine::DestroyImmediate(host->gameObjectPtr());
    }
    // A missing first module fails the same way, naming it.
    engine::Console::Clear();
    // Bypasses StartHost, which would register a first chunk.
    auto host = engine::GameObject::Create("Main")->AddComponent<MainLua>();
    EXPECT_NE(ConsoleText(LogChannel::Exception).find("First.FirstLua"), std::string::npos);
}

TEST_F(MainLuaTest, PauseAndroidLowMemoryAndDebugCommandsReachTheScripts) {
    auto host = StartHost(R"(
        log = ''
        function OnApplicationPause(p) log = log .. 'pause:' .. tostring(p) .. ' ' end
        function AndroidCallBack(s) log = log .. 'android:' .. s .. ' ' end
    )");
    player().Pause(true);
    player().Pause(false);
    host->AndroidCallBack("hello");
    host->ChangeLowMemoryListener(true);
    host->ChangeLowMemoryListener(true);  // twice subscribes twice
    player().LowMemory();                 // no LowMemoryWarning yet: nothing
    host->GetEnv()->DoString(R"(
        function LowMemoryWarning() log = log .. 'low ' end
        function SendClientCmd(c, a, b, d, t) log = log .. 'cmd:' .. c .. a .. t .. ' ' end
    )");
    player().LowMemory();
    // Removes one of the two subscriptions. The earlier LowMemory added "low " twice and the next
    // adds it once, which makes the three in the expected log.
    host->ChangeLowMemoryListener(false);
    player().LowMemory();
    host->SendClientCmd("gm", "1", "", "", 3);
    EXPECT_EQ(Global(*host, "log"), "pause:true pause:false android:hello low low low cmd:gm13 ");
}

TEST_F(MainLuaTest, ScriptsSeeTheHostAndItsScriptTable) {
    // Must precede StartHost, since the first chunk reads this entry while it runs.
    Script("Extra.Mod", "return 1");
    auto host = StartHost(R"(
        local h = MainLua.Instance
        same = rawequal(h, MainLua.Instance)
        has = tostring(MainLua.LuaDic:ContainsKey('Extra.Mod')) .. ' ' .. MainLua.LuaDic['Extra.Mod'].text
        MainLua.LuaDic['Extra.Mod'] = nil
        tick = MainLua.TickCount
        clicks = {}
        MainLua.UIClickSound = function(sound, name) clicks[#clicks + 1] = sound .. '@' .. name end
    )");
    EXPECT_EQ(Global(*host, "same"), "true");
    EXPECT_EQ(Global(*host, "has"), "true return 1");
    EXPECT_EQ(MainLua::LuaDic.count("Extra.Mod"), 0u);
    EXPECT_EQ(Global(*host, "tick"), "100");
    // A fatal check, because the next line calls the function that the script assigned.
    ASSERT_TRUE(MainLua::UIClickSound);
    MainLua::UIClickSound("tap", "Button");
    host->GetEnv()->DoString("first = clicks[1]");
    EXPECT_EQ(Global(*host, "first"), "tap@Button");
}

// Raw members serve the instance form as well as the static one; the single-instance statics read
// as the host sees them, and Exists can be written.
TEST_F(MainLuaTest, ScriptsReachTheHostBothWays) {
    auto host = StartHost(R"(
        local h = MainLua.Instance
        viaInstance = h:GetEnv() == _G
        viaType = MainLua.GetEnv() == _G
        local go = Engine.GameObject('Probe')
        aliveNil = go:IsNil()
        Engine.Object.DestroyImmediate(go)
        deadNil = go:IsNil()
        exists, active = MainLua.Exists, MainLua.Active
        sameTransform = rawequal(h.CachedTransform, h.transform)
    )");
    // aliveNil is checked separately because it is the one result expected to be false: the same
    // Lua value answers IsNil before and after its object is destroyed.
    for (const char* name : {"viaInstance", "viaType", "deadNil", "exists", "active", "sameTransform"})
        EXPECT_EQ(Global(*host, name), "true") << name;
    EXPECT_EQ(Global(*host, "aliveNil"), "false");
    host->GetEnv()->DoString("MainLua.Exists = false");
    EXPECT_FALSE(MainLua::Exists());
}

}  // namespace
}  // namespace kz9
