// The binding layer's hot paths, each beside the same work written directly on the Lua C API in the
// same run; counters give both costs per operation and their ratio (ours / raw).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>

#include "engine/assets/Asset.h"
#include "engine/core/GameObject.h"
#include "engine/core/Player.h"
#include "engine/core/StaticState.h"
#include "engine/lua/LuaCall.h"
#include "engine/lua/LuaExport.h"
#include "engine/lua/LuaState.h"
#include "base/CommonVar.h"
#include "scripting/LuaBehaviour.h"
#include "scripting/MainLua.h"

namespace kzb {

struct Mover {
    int count = 7;
    static double Add(double a, double b) { return a + b; }
};

class BenchFx : public kz9::LuaBehaviour {
public:
    KZ9_LUA_BEHAVIOUR(BenchFx)
};
void BenchFx::WriteCsData(kz9::CsDataWriter&) const {}

KZ9_LUA_EXPORTS(LuaBench) {
    x.Class<Mover>("Bench.Mover").Ctor<>().Field("count", &Mover::count).StaticMethod("Add", &Mover::Add);
    x.Class<BenchFx>("BenchFx").Base<kz9::LuaBehaviour>();
}

}  // namespace kzb

namespace {
using Clock = std::chrono::steady_clock;
using kz9::engine::LuaState;

constexpr int kInner = 1000;  // script-side loops per measured operation batch

template <class F>
double NsPerOp(F&& f, int n) {
    auto t0 = Clock::now();
    for (int i = 0; i < n; ++i) f();
    return std::chrono::duration<double, std::nano>(Clock::now() - t0).count() / n;
}

// Times the project's operation in the benchmark loop and the raw baseline for as many rounds.
template <class Ours, class Raw>
void Compare(benchmark::State& state, Ours&& ours, Raw&& raw, double opsPerCall = 1) {
    for (int i = 0; i < 100; ++i) ours(), raw();  // warm both
    auto t0 = Clock::now();
    for (auto _ : state) ours();
    double oursNs = std::chrono::duration<double, std::nano>(Clock::now() - t0).count() /
                    static_cast<double>(state.iterations()) / opsPerCall;
    double rawNs = NsPerOp(raw, static_cast<int>(std::max<benchmark::IterationCount>(state.iterations(), 1000))) /
                   opsPerCall;
    state.counters["ours_ns"] = oursNs;
    state.counters["raw_ns"] = rawNs;
    state.counters["ratio"] = oursNs / rawNs;
}

// Best of several alternating rounds of each side, for pairs whose goal is a ratio to the raw form
// (a loaded machine slows a whole round, not one side).
template <class F>
double BestNs(F&& f, int rounds, int n) {
    double best = 1e18;
    for (int r = 0; r < rounds; ++r) best = std::min(best, NsPerOp(f, n));
    return best;
}

// 1. The host calls the script's Update with three floats. The raw baseline does the same work: a
// protected call with the traceback handler, so an error keeps its traceback. The goal is stated
// against plain lua_call (unprotected, no handler), printed beside it.
void BM_HostCallsUpdate(benchmark::State& state) {
    LuaState lua;
    lua.DoString("n = 0; function Update(t, rt, dt) n = n + dt end");
    kz9::engine::LuaFunction update = lua.GetFunction("Update");
    lua_State* L = lua.L();
    lua_getglobal(L, "Update");
    int ref = luaL_ref(L, LUA_REGISTRYINDEX);
    float t = 1.f;
    auto ours = [&] { update.Call(t, t, 0.016f); };
    auto raw = [&] {
        int h = lua_gettop(L) + 1;
        lua_pushcfunction(L, &kz9::engine::luab::Traceback);
        lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
        lua_pushnumber(L, t);
        lua_pushnumber(L, t);
        lua_pushnumber(L, 0.016f);
        lua_pcall(L, 3, 0, h);
        lua_settop(L, h - 1);
    };
    auto plain = [&] {
        lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
        lua_pushnumber(L, t);
        lua_pushnumber(L, t);
        lua_pushnumber(L, 0.016f);
        lua_call(L, 3, 0);
    };
    for (int i = 0; i < 1000; ++i) ours(), raw(), plain();
    double o = 1e18, r = 1e18, p = 1e18;
    for (auto _ : state) {
        o = std::min(o, NsPerOp(ours, 20000));
        r = std::min(r, NsPerOp(raw, 20000));
        p = std::min(p, NsPerOp(plain, 20000));
    }
    state.counters["ours_ns"] = o;
    state.counters["raw_pcall_traceback_ns"] = r;
    state.counters["plain_lua_call_ns"] = p;
    state.counters["ratio"] = o / r;
    state.counters["ratio_vs_plain_lua_call"] = o / p;
}
BENCHMARK(BM_HostCallsUpdate)->Iterations(30);

int RawAdd(lua_State* L) {
    lua_pushnumber(L, luaL_checknumber(L, 1) + luaL_checknumber(L, 2));
    return 1;
}

// 2. A script calls a host static method with two numbers.
void BM_ScriptCallsStaticMethod(benchmark::State& state) {
    LuaState lua;
    lua_State* L = lua.L();
    lua_newtable(L);
    lua_pushcfunction(L, &RawAdd);
    lua_setfield(L, -2, "Add");
    lua_setglobal(L, "RawMover");
    lua.DoString(R"(
        function Ours() local f = Bench.Mover.Add; local s = 0; for i = 1, 1000 do s = f(s, 2) end end
        function Raw() local f = RawMover.Add; local s = 0; for i = 1, 1000 do s = f(s, 2) end end
    )");
    auto ours = lua.GetFunction("Ours"), raw = lua.GetFunction("Raw");
    Compare(state, [&] { ours.Call(); }, [&] { raw.Call(); }, kInner);
}
BENCHMARK(BM_ScriptCallsStaticMethod);

struct RawMover {
    int count = 7;
};
int RawIndex(lua_State* L) {
    auto* m = static_cast<RawMover*>(lua_touserdata(L, 1));
    const char* k = lua_tostring(L, 2);
    if (k && std::strcmp(k, "count") == 0) {
        lua_pushinteger(L, m->count);
        return 1;
    }
    return luaL_error(L, "no member %s", k ? k : "?");
}

// 3. A script reads a field of a host object.
void BM_ScriptReadsField(benchmark::State& state) {
    LuaState lua;
    lua_State* L = lua.L();
    new (lua_newuserdatauv(L, sizeof(RawMover), 0)) RawMover();
    lua_newtable(L);
    lua_pushcfunction(L, &RawIndex);
    lua_setfield(L, -2, "__index");
    lua_setmetatable(L, -2);
    lua_setglobal(L, "rawObj");
    lua.DoString(R"(
        obj = Bench.Mover()
        function Ours() local o = obj; local s = 0; for i = 1, 1000 do s = s + o.count end end
        function Raw() local o = rawObj; local s = 0; for i = 1, 1000 do s = s + o.count end end
    )");
    auto ours = lua.GetFunction("Ours"), raw = lua.GetFunction("Raw");
    Compare(state, [&] { ours.Call(); }, [&] { raw.Call(); }, kInner);
}
BENCHMARK(BM_ScriptReadsField);

// 4. TryCall on a manager table: "BenchFxMgr.Update" looked up from the globals and called with the
// component. The raw baseline does the same work on the C API: it builds the name, looks both steps
// up, pushes the component's own full userdata (kept in a table of its own, as the binding keeps
// its objects) and makes a protected call with the traceback handler.
void BM_TryCall(benchmark::State& state) {
    kz9::engine::StaticState::ResetAll();  // each run starts with a fresh host (the last one quit)
    kz9::engine::Player player(std::make_shared<kz9::engine::ManualClock>());
    std::string first = "calls = 0; BenchFxMgr = { Update = function(c) calls = calls + 1 end }";
    kz9::MainLua::LuaDic["First.FirstLua"] = std::make_shared<kz9::engine::TextAsset>(
        "First.FirstLua", std::vector<std::uint8_t>(first.begin(), first.end()));
    auto host = kz9::engine::GameObject::Create("Main")->AddComponent<kz9::MainLua>();
    auto fx = kz9::engine::GameObject::Create("Fx")->AddComponent<kzb::BenchFx>();
    if (!host->GetEnv()) return state.SkipWithError("no Lua state");
    if (kz9::CommonVar::IsQuitApp) return state.SkipWithError("quit flag set");
    lua_State* L = host->GetEnv()->L();
    kzb::BenchFx* self = fx.get();
    fx->TryCall("Update");
    lua_getglobal(L, "calls");
    bool called = lua_tointeger(L, -1) == 1;
    lua_pop(L, 1);
    if (!called) return state.SkipWithError("TryCall did not reach the manager");
    static const char kRawObjects = 0;
    lua_newtable(L);
    lua_newuserdatauv(L, sizeof(void*), 0);
    lua_rawsetp(L, -2, self);
    lua_rawsetp(L, LUA_REGISTRYINDEX, &kRawObjects);
    const std::string method = "Update";
    auto ours = [&] { fx->TryCall(method); };
    auto raw = [&] {
        std::string path = std::string("BenchFx") + "Mgr";  // the raw form builds its name too
        int h = lua_gettop(L) + 1;
        lua_pushcfunction(L, &kz9::engine::luab::Traceback);
        lua_getglobal(L, path.c_str());
        if (lua_istable(L, -1)) {
            lua_getfield(L, -1, method.c_str());
            if (lua_isfunction(L, -1)) {
                lua_rawgetp(L, LUA_REGISTRYINDEX, &kRawObjects);
                lua_rawgetp(L, -1, self);
                lua_remove(L, -2);
                lua_pcall(L, 1, 0, h);
            }
        }
        lua_settop(L, h - 1);
    };
    for (int i = 0; i < 1000; ++i) ours(), raw();
    double o = 1e18, r = 1e18;
    for (auto _ : state) {
        o = std::min(o, NsPerOp(ours, 20000));
        r = std::min(r, NsPerOp(raw, 20000));
    }
    state.counters["ours_ns"] = o;
    state.counters["raw_ns"] = r;
    state.counters["ratio"] = o / r;
    host.reset();
    fx.reset();
}
BENCHMARK(BM_TryCall)->Iterations(30);

}  // namespace
