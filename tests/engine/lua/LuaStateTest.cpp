// The state itself and the engine exports: paths that may be absent, loaders, reference release,
// tracebacks, engine-object identity and destruction, value objects written in place.
#include <gtest/gtest.h>

#include "engine/lua/LuaCall.h"
#include "engine/lua/LuaExport.h"
#include "engine/lua/LuaState.h"
#include "engine/store/Prefs.h"
#include "support/EngineTest.h"

namespace kzt {
// Host-side storage for Lua functions: one plain callback and one multicast delegate, both static,
// so they can outlive the script that set them.
struct Holder {
    static inline std::function<void()> callback;
    static inline kz9::engine::Delegate<void(int)> handlers;
    static void Fire(int v) { handlers(v); }
    static void Add(kz9::engine::Delegate<void(int)> h) { handlers += h; }
    // The delegate passed in is built anew from the Lua function on each call. Removal therefore
    // works only if two delegates made from the same function compare equal.
    static void Remove(kz9::engine::Delegate<void(int)> h) { handlers -= h; }
    // A negative input throws a standard exception, which the binding must turn into a Lua error
    // carrying the function's name.
    static int Throws(int v) {
        if (v < 0) throw std::invalid_argument("negative input");
        return v;
    }
    // Calls back into Lua while a Lua call is still running, so an error in f has to cross the
    // host on its way out.
    static int CallBack(const std::function<int(int)>& f, int v) { return f(v); }
};
struct Spinner : kz9::engine::Component {
    float speed = 0;
    // The length is part of the type: scripts may write elements but cannot add any.
    std::array<glm::vec3, 4> corners{};
};
int CenterNoGc(lua_State* L) {  // a raw function: result written into the caller's vector
    // Ref yields the vector stored inside the Lua value, so writing to it changes the caller's
    // object. The box at index 1 is only read.
    auto& out = kz9::engine::luab::Stack<glm::vec3>::Ref(L, 2);
    out = kz9::engine::luab::Stack<kz9::engine::Bounds>::Get(L, 1).center;
    // Pushes the second argument itself, so the script gets back the same object it passed in and
    // no new one is created.
    lua_pushvalue(L, 2);
    return 1;
}
KZ9_LUA_EXPORTS(LuaStateTest) {
    x.Class<Holder>("Kzt.Holder")
        .StaticField("callback", &Holder::callback)
        .StaticMethod("Fire", &Holder::Fire)
        .StaticMethod("Add", &Holder::Add)
        .StaticMethod("Remove", &Holder::Remove)
        .StaticMethod("Throws", &Holder::Throws)
        .StaticMethod("CallBack", &Holder::CallBack)
        .StaticMethod("Scale", [](glm::vec3& v, float f) { v *= f; })
        .Raw("CenterNoGc", &CenterNoGc);
    // Naming the base connects the type to the engine's components, which scripts rely on when
    // they pass it to AddComponent and GetComponent.
    x.Class<Spinner>("Kzt.Spinner")
        .Base<kz9::engine::Component>()
        .Field("speed", &Spinner::speed)
        .Field("corners", &Spinner::corners);
}
}  // namespace kzt

namespace kz9::engine {
namespace {

class LuaStateTest : public test::EngineTest {
protected:
    LuaState lua;
    void TearDown() override {
        // The fixture's LuaState member is destroyed only after TearDown. Dropping the statics
        // here releases their Lua references while the state still exists.
        kzt::Holder::callback = nullptr;
        kzt::Holder::handlers.Clear();
        test::EngineTest::TearDown();
    }
    std::string Eval(const std::string& expr) {
        // Takes one expression, not statements; anything longer must be wrapped in a function that
        // is called in place. The result passes through the global __r.
        lua.DoString("__r = tostring(" + expr + ")", "eval");
        lua_getglobal(lua.L(), "__r");
        std::string s = lua_tostring(lua.L(), -1);
        lua_pop(lua.L(), 1);
        return s;
    }
};

TEST_F(LuaStateTest, AbsentPathsGiveEmptyFunctionsNeverErrors) {
    // Strict raises an error whenever a missing key is read, and Callable is a table that can be
    // called through its metatable.
    lua.DoString(R"(
        Mgr = { Awake = function() end, Value = 3 }
        Strict = setmetatable({}, { __index = function(t, k) error('no ' .. k) end })
        Callable = setmetatable({}, { __call = function() return 1 end })
    )");
    struct Case {
        const char* path;
        bool found;
    };
    // The path may lead to a value that is not callable, pass through a missing table or a
    // function, hit an __index that raises, or be empty. Each of these gives an empty function.
    // Callable counts as found because of its __call, while the plain table Mgr does not.
    const Case cases[] = {
        {"Mgr.Awake", true},   {"string.format", true}, {"Callable", true},        {"Mgr", false},
        {"Mgr.Value", false},  {"Nope", false},         {"Nope.Awake", false},     {"Mgr.Awake.x", false},
        {"Strict.Awake", false}, {"Engine.GameObject.Nope", false}, {"Engine.GameObject.Find", true}, {"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(static_cast<bool>(lua.GetFunction(c.path)), c.found) << c.path;
    lua.DoString("Mgr.Twice = function(v) return v * 2 end");
    // The typed form gives a function object that converts argument and result itself; for an
    // absent path it is empty like the untyped one.
    auto twice = lua.GetFunctionAs<int(int)>("Mgr.Twice");
    ASSERT_TRUE(twice);
    EXPECT_EQ(twice(21), 42);
    EXPECT_FALSE(lua.GetFunctionAs<void()>("Mgr.Nope"));
}

TEST_F(LuaStateTest, LoadersServeRequireInOrderAndFailuresAreClear) {
    std::vector<std::string> asked;
    // A loader has three answers: source text to run, nullopt for a name it does not have, and an
    // exception for a failure whose message should reach the script.
    lua.AddLoader([&](std::string& name) -> std::optional<std::string> {
        asked.push_back(name);
        if (name == "a.b") return "return 'from a.b'";
        if (name == "bad") throw std::out_of_range("no entry 'bad'");
        return std::nullopt;
    });
    // The returned text is run as the module, and its return value becomes the value of require.
    EXPECT_EQ(Eval("require 'a.b'"), "from a.b");
    try {
        lua.DoString("require 'bad'");
        FAIL();
    } catch (const LuaError& e) {
        // The loader's own message survives, prefixed with the name of the module that was asked
        // for.
        EXPECT_NE(e.message().find("module 'bad': no entry 'bad'"), std::string::npos) << e.message();
    }
    try {
        lua.DoString("require 'zzz.missing'");
        FAIL();
    } catch (const LuaError& e) {
        EXPECT_NE(e.message().find("no host loader has 'zzz.missing'"), std::string::npos) << e.message();
    }
    // Names arrive as written in the script, dots included, and each require consults the loader
    // once.
    EXPECT_EQ(asked, (std::vector<std::string>{"a.b", "bad", "zzz.missing"}));
}

TEST_F(LuaStateTest, ReleasedCallbacksAreFreedOnlyByTheCleanUp) {
    // The table has weak keys, so the entry in watch does not keep f alive. Once the chunk ends
    // its local is gone too, leaving the host's callback as the only holder.
    lua.DoString(R"(
        watch = setmetatable({}, { __mode = 'k' })
        local f = function() end
        watch[f] = true
        Kzt.Holder.callback = f
    )");
    // Forces full collections and then looks for a remaining key; an empty table means the
    // function was collected.
    auto alive = [&] { return Eval("(function() collectgarbage(); collectgarbage(); return next(watch) ~= nil end)()"); };
    EXPECT_EQ(alive(), "true");
    std::function<void()> copy = kzt::Holder::callback;
    kzt::Holder::callback = nullptr;
    // Copies of the callback share one Lua reference, so clearing one of two holders queues
    // nothing.
    EXPECT_EQ(lua.PendingReleaseCount(), 0u) << "a copy still holds it";
    copy = nullptr;
    // Losing the last copy only queues the release. Until the queue is worked off Lua still counts
    // the function as referenced, so even a full collection leaves it.
    EXPECT_EQ(lua.PendingReleaseCount(), 1u);
    EXPECT_EQ(alive(), "true") << "freed before the clean-up";
    // Tick works off the queue, after which the collector may take the function.
    lua.Tick();
    EXPECT_EQ(lua.PendingReleaseCount(), 0u);
    EXPECT_EQ(alive(), "false");
}

TEST_F(LuaStateTest, MulticastHandlersAreRemovedByTheSameFunction) {
    lua.DoString(R"(
        got = ''
        function a(v) got = got .. 'a' .. v end
        function b(v) got = got .. 'b' .. v end
        Kzt.Holder.Add(a); Kzt.Holder.Add(b); Kzt.Holder.Add(a)
        Kzt.Holder.Fire(1)
        Kzt.Holder.Remove(a)
        Kzt.Holder.Fire(2)
        Kzt.Holder.Remove(function() end)
        Kzt.Holder.Fire(3)
    )");
    // The handlers start as a, b, a. Remove(a) takes out one entry, the last match, so firing 2
    // gives a2 then b2. Removing a function that was never added changes nothing and raises no
    // error.
    EXPECT_EQ(Eval("got"), "a1b1a1a2b2a3b3");
}

TEST_F(LuaStateTest, ErrorsCarryMessageAndTracebackBothWays) {
    lua.DoString(R"(
        local function inner() error('deep failure') end
        function Outer() inner() end
        function CallsHost() return Kzt.Holder.Throws(-1) end
    )", "@game.lua");
    try {
        lua.GetFunction("Outer").Call();
        FAIL();
    } catch (const LuaError& e) {
        // The message holds the position and text alone; the call chain is kept apart in
        // traceback().
        EXPECT_EQ(e.message(), "game.lua:2: deep failure");
        EXPECT_NE(e.traceback().find("game.lua:2: in upvalue 'inner'"), std::string::npos) << e.traceback();
        EXPECT_NE(e.traceback().find("in function 'Outer'"), std::string::npos) << e.traceback();
    }
    try {
        // The C++ exception becomes a Lua error on the way into the script and a LuaError on the
        // way out, and it still shows the script line that made the call.
        lua.GetFunction("CallsHost").Call<int>();
        FAIL();
    } catch (const LuaError& e) {
        EXPECT_NE(e.message().find("Kzt.Holder.Throws: negative input"), std::string::npos) << e.message();
        EXPECT_NE(e.traceback().find("game.lua:4"), std::string::npos) << e.traceback();
    }
    // A script error inside a callback the host runs for a script surfaces in the outer script.
    std::string nested = Eval("select(2, pcall(Kzt.Holder.CallBack, function(v) error('cb ' .. v) end, 5))");
    // A chunk name without @ appears as [string "eval"]. The pcall returns false plus the error,
    // and select(2, ...) picks the error, here with the argument 5 joined in.
    EXPECT_NE(nested.find("[string \"eval\"]:1: cb 5"), std::string::npos) << nested;
}

TEST_F(LuaStateTest, EngineObjectsKeepIdentityAndReportDestruction) {
    auto go = GameObject::Create("Hero");
    auto child = GameObject::Create("Sword", go);
    // Reaching one object by different routes must give the same Lua value, or it would not work
    // as a table key. The script also keeps its own reference in kept for the checks after
    // destruction.
    lua.DoString(R"(
        function Keep(g)
            kept = g
            keys = { [g] = 'hero' }
            return rawequal(g, Engine.GameObject.Find('Hero')) and rawequal(g.transform, g.transform)
                and keys[Engine.GameObject.Find('Hero')] == 'hero'
                and rawequal(g.transform:Find('Sword').gameObject, Engine.GameObject.Find('Hero/Sword'))
        end
    )");
    EXPECT_TRUE(lua.GetFunction("Keep").Call<bool>(go));
    EXPECT_EQ(Eval("Engine.Object.IsNil(kept)"), "false");
    Destroy(go);
    // The frame lets the destruction complete before the host's own references are dropped below,
    // leaving the script as the holder under test.
    StepFrames(1);
    go.reset();
    child.reset();
    // The value in kept is not nil to Lua itself, so scripts have to call IsNil to notice that the
    // object was destroyed.
    EXPECT_EQ(Eval("Engine.Object.IsNil(kept)"), "true");
    EXPECT_EQ(Eval("Engine.Object.IsNil(nil)"), "true");
    EXPECT_EQ(Eval("kept.name"), "Hero");  // still addressable
    EXPECT_EQ(Eval("kept"), "Engine.GameObject (destroyed)");
}

TEST_F(LuaStateTest, ScenesTransformsAndComponentLookupFromScripts) {
    // Parenting with false keeps the local values of the leaf. Its world position is the root's
    // (1, 2, 3) plus the local (0, 1, 0), which makes (1, 3, 3).
    lua.DoString(R"(
        local root = Engine.GameObject('Root')
        local leaf = Engine.GameObject('Leaf')
        leaf.transform:SetParent(root.transform, false)
        root.transform.position = Engine.Vector3(1, 2, 3)
        leaf.transform.localPosition = Engine.Vector3(0, 1, 0)
        pos = leaf.transform.position
        count = root.transform.childCount
        t = root:GetComponent(Engine.Transform)
        same = rawequal(t, root.transform) and rawequal(root:GetComponent('Transform'), t)
        comps = leaf:GetComponentsInChildren(Engine.Component).Count
        parentName = leaf.transform.parent.gameObject.name
        root:SetActive(false)
        active = leaf.activeInHierarchy
    )");
    EXPECT_EQ(Eval("pos"), "(1.00, 3.00, 3.00)");
    EXPECT_EQ(Eval("count"), "1");
    EXPECT_EQ(Eval("same"), "true");
    // The search includes the object it starts from, and a fresh object has just its transform,
    // hence 1.
    EXPECT_EQ(Eval("comps"), "1");
    EXPECT_EQ(Eval("parentName"), "Root");
    // The leaf was never switched off itself; it is inactive because its parent is.
    EXPECT_EQ(Eval("active"), "false");
    try {
        lua.DoString("Engine.GameObject('x'):GetComponent(42)");
        FAIL();
    } catch (const LuaError& e) {
        // The object before the colon counts as argument 1, so the wrong value is reported as
        // number 2.
        EXPECT_NE(e.message().find("GetComponent: bad argument #2"), std::string::npos) << e.message();
    }
}

TEST_F(LuaStateTest, ValueObjectsAreWrittenInPlace) {
    // Scale changes v itself to (2, 4, 6), and CenterNoGc fills out with the centre (4, 5, 6).
    // Turning forward by 90 degrees about y gives the x axis. Set takes a row and a column from 0,
    // so (0, 3) is the x translation and moves the origin to (5, 0, 0).
    lua.DoString(R"(
        v = Engine.Vector3(1, 2, 3)
        w = Kzt.Holder.Scale(v, 2)
        out = Engine.Vector3()
        r = Kzt.Holder.CenterNoGc(Engine.Bounds(Engine.Vector3(4, 5, 6), Engine.Vector3(2, 2, 2)), out)
        same = rawequal(r, out)
        sum = Engine.Vector3(1, 1, 1) + Engine.Vector3.up * 2
        q = Engine.Quaternion.Euler(0, 90, 0) * Engine.Vector3.forward
        m = Engine.Matrix4x4.identity
        m:Set(0, 3, 5)
        moved = m:MultiplyPoint(Engine.Vector3.zero)
    )");
    EXPECT_EQ(Eval("v"), "(2.00, 4.00, 6.00)");
    EXPECT_EQ(Eval("out"), "(4.00, 5.00, 6.00)");
    // The raw function must hand back the caller's vector, not a copy with equal numbers.
    EXPECT_EQ(Eval("same"), "true");
    EXPECT_EQ(Eval("sum"), "(1.00, 3.00, 1.00)");
    EXPECT_EQ(Eval("q"), "(1.00, 0.00, 0.00)");
    EXPECT_EQ(Eval("moved"), "(5.00, 0.00, 0.00)");
}

TEST_F(LuaStateTest, TimeApplicationPrefsAndLogReachTheEngine) {
    // Two frames are stepped first so that the script has a known frame count to read.
    StepFrames(2);
    lua.DoString(R"(
        frames = Engine.Time.frameCount
        Engine.PlayerPrefs.SetString('LangKey', 'French')
        Engine.PlayerPrefs.SetInt('n', 7)
        Engine.Debug.Log('hello ' .. Engine.PlayerPrefs.GetInt('n') .. ' ' .. Engine.PlayerPrefs.GetInt('none', 3))
        Engine.Debug.LogWarning({})
        dev = Engine.Application.isDevelopmentBuild
        Engine.Application.Quit()
    )");
    EXPECT_EQ(Eval("frames"), "2");
    EXPECT_EQ(Prefs::GetString("LangKey"), "French");
    // The 7 was stored just before, while 'none' was never set and falls back to the default 3.
    EXPECT_TRUE(Console::Contains(LogChannel::Info, "hello 7 3"));
    // The script logged an empty table, so a value that is not a string is written as its tostring
    // text.
    EXPECT_TRUE(Console::Contains(LogChannel::Warning, "table: "));
    EXPECT_EQ(Eval("dev"), "false");
    // Quit only records the request on the player; the chunk and the test carry on after it.
    EXPECT_TRUE(player().quitRequested());
}

TEST_F(LuaStateTest, ScriptsAddComponentsAndWriteFixedArraysInPlace) {
    auto go = GameObject::Create("Wheel");
    // The write to corners[2] has to reach the array inside the component. If s.corners returned a
    // copy, the value would be lost without an error.
    lua.DoString(R"(
        function Setup(g)
            local s = g:AddComponent(Kzt.Spinner)
            s.speed = 3
            s.corners[2] = Engine.Vector3(1, 2, 3)
            return s.corners.Length .. ' ' .. tostring(rawequal(g:GetComponent(Kzt.Spinner), s))
        end
    )");
    EXPECT_EQ(lua.GetFunction("Setup").Call<std::string>(go), "4 true");
    auto spinner = go->GetComponent<kzt::Spinner>();
    ASSERT_TRUE(spinner);
    EXPECT_EQ(spinner->speed, 3.f);
    // Index 2 is the third element on both sides, since scripts count host arrays from 0.
    EXPECT_EQ(spinner->corners[2], glm::vec3(1, 2, 3));
    struct Case {
        const char* code;
        const char* fragment;
    };
    // The transform is refused as an added component. For the array of four, adding is refused
    // because the length is fixed, and index 4 is one past the end. The cases find 'Wheel' by name
    // because go still keeps the object in use.
    const Case cases[] = {
        {"Engine.GameObject('a'):AddComponent(Engine.Transform)", "Engine.Transform cannot be added as a component"},
        {"Engine.GameObject.Find('Wheel'):GetComponent(Kzt.Spinner).corners:Add(Engine.Vector3())", "has a fixed length"},
        {"local c = Engine.GameObject.Find('Wheel'):GetComponent(Kzt.Spinner).corners; local v = c[4]", "index 4 out of range"},
    };
    for (const Case& c : cases) {
        try {
            lua.DoString(c.code);
            ADD_FAILURE() << "no error: " << c.code;
        } catch (const LuaError& e) {
            EXPECT_NE(e.message().find(c.fragment), std::string::npos) << e.message();
        }
    }
}

}  // namespace
}  // namespace kz9::engine
