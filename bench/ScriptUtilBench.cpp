// The allocation-free helpers beside the ordinary binding calls that return a new value, and the
// ray query against 10,000 colliders beside Bullet's own rayTest on the same world, in one run.
// Counters: ours_ns and base_ns per call, their ratio, and Lua allocations per call of each.
#include <benchmark/benchmark.h>

#include <btBulletCollisionCommon.h>
#include <lua.hpp>

#include <chrono>
#include <random>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Player.h"
#include "engine/core/Transform.h"
#include "engine/graphics/Camera.h"
#include "engine/lua/LuaFunction.h"
#include "engine/lua/LuaState.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsScene.h"

namespace {

using Clock = std::chrono::steady_clock;
using kz9::engine::LuaState;

// Times script calls that write into an existing object against calls that return a fresh one, and
// a physics ray query against the same query made on Bullet directly. For the script part,
// RegisterNoGc turns each entry of kPairs into a benchmark, and BM_NoGc pastes the entry's two
// snippets into Lua loops, counts their allocations and then times them. The ray benchmark builds
// its own scene and runs both sides over one list of rays. The loops in the script text spell out
// 1000, which must stay equal to this constant or the per-call figures are wrong.
constexpr int kCalls = 1000;  // calls per script loop

// A Lua allocator that counts and then forwards to the one it replaced, kept in inner and ud.
struct Counting {
    lua_Alloc inner = nullptr;
    void* ud = nullptr;
    long long count = 0;
    static void* Fn(void* self, void* p, size_t o, size_t n) {
        auto* c = static_cast<Counting*>(self);
        // Lua frees with n == 0 and passes a null p for a new block, when o is a type tag and not
        // a size. So new blocks and growth count (32 to 64 bytes), while shrinking (64 to 32) and
        // freeing do not.
        if (n > 0 && (!p || n > o)) ++c->count;
        return c->inner(c->ud, p, o, n);
    }
};

// Lua allocations per call of `fn` (a loop of kCalls calls).
double AllocsPerCall(LuaState& lua, const kz9::engine::LuaFunction& fn) {
    lua_State* L = lua.L();
    Counting c;
    c.inner = lua_getallocf(L, &c.ud);
    lua_setallocf(L, &Counting::Fn, &c);
    fn.Call();
    // Must be undone before returning, since Lua would otherwise keep a pointer to the local c.
    // Blocks allocated meanwhile came from inner, so it can free them later.
    lua_setallocf(L, c.inner, c.ud);
    // The call of fn itself is included, so a single stray allocation shows up as 0.001 and one
    // per loop pass as 1.
    return static_cast<double>(c.count) / kCalls;
}

// Divides by rounds and by calls per round: 2,000,000 ns over 20 rounds of 1,000 calls gives 100
// ns.
template <class F>
double NsPerCall(F&& f, benchmark::IterationCount rounds, double callsPerRound) {
    const auto t0 = Clock::now();
    for (benchmark::IterationCount i = 0; i < rounds; ++i) f();
    return std::chrono::duration<double, std::nano>(Clock::now() - t0).count() / static_cast<double>(rounds) /
           callsPerRound;
}

// Both snippets are Lua source and may use only the globals that BM_NoGc sets up: node, cam, v, p,
// m, col, ca and cb.
struct Pair {
    const char* name;
    const char* noGc;      // one call writing into the caller's object
    const char* ordinary;  // the ordinary call returning a new value
};

// The name becomes part of the benchmark's name. Each pair should yield the same quantity on both
// sides; for the VP matrix the ordinary side therefore needs two property reads and a product.
const Pair kPairs[] = {
    {"GetPositionNoGc", "TransformUtil.GetPositionNoGc(node, v)", "local r = node.position"},
    {"GetLocalPositionNoGc", "TransformUtil.GetLocalPositionNoGc(node, v)", "local r = node.localPosition"},
    {"GetEulerAnglesNoGc", "TransformUtil.GetEulerAnglesNoGc(node, v)", "local r = node.eulerAngles"},
    {"GetLocalEulerAnglesNoGc", "TransformUtil.GetLocalEulerAnglesNoGc(node, v)", "local r = node.localEulerAngles"},
    {"GetLocalScaleNoGc", "TransformUtil.GetLocalScaleNoGc(node, v)", "local r = node.localScale"},
    {"GetViewMatrixNoGc", "CameraUtil.GetViewMatrixNoGc(cam, m)", "local r = cam.worldToCameraMatrix"},
    {"GetProjectionMatrixNoGc", "CameraUtil.GetProjectionMatrixNoGc(cam, m)", "local r = cam.projectionMatrix"},
    {"GetVPMatrixNoGc", "CameraUtil.GetVPMatrixNoGc(cam, false, m)",
     "local r = cam.projectionMatrix * cam.worldToCameraMatrix"},
    {"WorldToScreenPointNoGc", "CameraUtil.WorldToScreenPointNoGc(cam, p, v)", "local r = cam:WorldToScreenPoint(p)"},
    {"WorldToViewportPointNoGc", "CameraUtil.WorldToViewportPointNoGc(cam, p, v)",
     "local r = cam:WorldToViewportPoint(p)"},
    {"ViewportToWorldPointNoGc", "CameraUtil.ViewportToWorldPointNoGc(cam, p, v)",
     "local r = cam:ViewportToWorldPoint(p)"},
    {"LerpNoGc", "ColorUtil.LerpNoGc(ca, cb, 0.5, col)", "local r = Engine.Color.Lerp(ca, cb, 0.5)"},
    {"LinearNoGc", "ColorUtil.LinearNoGc(ca, col)", "local r = ColorUtil.Linear(ca)"},
    {"MultiplyPointNoGc", "MatrixUtil.MultiplyPointNoGc(m, p, v)", "local r = m:MultiplyPoint(p)"},
};

void BM_NoGc(benchmark::State& state, const Pair& pair) {
    kz9::engine::Player player;
    // The script below finds both objects by these names, so they must exist before DoString runs.
    auto node = kz9::engine::GameObject::Create("node");
    node->transform().set_position({1, 2, 3});
    auto cam = kz9::engine::GameObject::Create("cam");
    cam->AddComponent<kz9::engine::Camera>()->orthographic = false;
    LuaState lua;
    lua.DoString(std::string(R"(
        node = Engine.GameObject.Find('node').transform
        cam = Engine.GameObject.Find('cam'):GetComponent(Engine.Camera)
        v = Engine.Vector3(0, 0, 0); p = Engine.Vector3(1, 2, 30); m = cam.projectionMatrix
        col = Engine.Color(0, 0, 0, 0); ca = Engine.Color(0.5, 0.2, 0.1, 1); cb = Engine.Color(1, 1, 1, 1)
        function Ours() for i = 1, 1000 do )") + pair.noGc + R"( end end
        function Base() for i = 1, 1000 do )" + pair.ordinary + R"( end end
    )");
    auto ours = lua.GetFunction("Ours"), base = lua.GetFunction("Base");
    // Warm-up calls let one-time allocations, such as stack growth, happen before the counting
    // starts.
    for (int i = 0; i < 5; ++i) ours.Call(), base.Call();
    // Counted before the timing, so the counting allocator is no longer installed while the clock
    // runs.
    const double oursAllocs = AllocsPerCall(lua, ours), baseAllocs = AllocsPerCall(lua, base);
    const auto t0 = Clock::now();
    for (auto _ : state) ours.Call();
    const double oursNs = std::chrono::duration<double, std::nano>(Clock::now() - t0).count() /
                          static_cast<double>(state.iterations()) / kCalls;
    // The benchmark library may ask for very few iterations; at least 20 rounds, or 20,000 calls,
    // keep the baseline from resting on a single short loop.
    const double baseNs = NsPerCall([&] { base.Call(); }, std::max<benchmark::IterationCount>(state.iterations(), 20), kCalls);
    state.counters["ours_ns"] = oursNs;
    state.counters["base_ns"] = baseNs;
    state.counters["ratio"] = oursNs / baseNs;
    state.counters["ours_allocs"] = oursAllocs;
    state.counters["base_allocs"] = baseAllocs;
}

// The constructor of the global below runs during static initialisation, so the benchmarks are
// registered before main starts running them.
struct RegisterNoGc {
    RegisterNoGc() {
        for (const Pair& p : kPairs) benchmark::RegisterBenchmark((std::string("BM_NoGc/") + p.name).c_str(), BM_NoGc, p);
    }
} registerNoGc;

// 10,000 boxes scattered in a 200-unit cube; rays from random points in random directions.
void BM_RaycastTenThousandColliders(benchmark::State& state) {
    using namespace kz9::engine;
    Player player;
    // A fixed seed gives the same boxes and rays on each run of a given build.
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> pos(-100, 100), dir(-1, 1);
    std::vector<std::shared_ptr<GameObject>> objects;
    objects.reserve(10000);
    for (int i = 0; i < 10000; ++i) {
        auto go = GameObject::Create("c");
        go->transform().set_position({pos(rng), pos(rng), pos(rng)});
        go->AddComponent<BoxCollider>()->size = {1, 1, 1};
        objects.push_back(go);
    }
    // Has to follow the placement of the boxes: the baseline queries the Bullet world directly and
    // relies on their positions having reached it.
    PhysicsScene::Get().SyncTransforms();
    struct R {
        glm::vec3 from, dir;
    };
    std::vector<R> rays(256);
    // The small offset keeps a draw of exactly zero on all three axes from being normalised, which
    // would divide by zero.
    for (auto& r : rays) r = {{pos(rng), pos(rng), pos(rng)}, glm::normalize(glm::vec3(dir(rng), dir(rng), dir(rng)) + 1e-3f)};
    btCollisionWorld& world = PhysicsScene::Get().world();
    const float length = 150;  // inside the world's bounds: both sides test the same segment
    // Shared by both lambdas and wrapped at 256 rays by the modulo.
    std::size_t i = 0;
    int hits = 0;
    auto ours = [&] {
        const R& r = rays[i++ % rays.size()];
        RaycastHit hit;
        hits += Physics::Raycast(r.from, r.dir, hit, length, Physics::AllLayers);
    };
    auto base = [&] {
        const R& r = rays[i++ % rays.size()];
        const btVector3 from(r.from.x, r.from.y, r.from.z);
        // The engine call takes a direction and a length, Bullet takes two end points. As dir has
        // unit length, this end point lies 150 units from the start.
        const glm::vec3 e = r.from + r.dir * length;
        const btVector3 to(e.x, e.y, e.z);
        btCollisionWorld::ClosestRayResultCallback cb(from, to);
        world.rayTest(from, to, cb);
        hits += cb.hasHit();
    };
    // Each pass uses two indices, so the warm-up ends at 512, a multiple of 256, and the timed
    // loop starts at ray 0.
    for (int k = 0; k < 256; ++k) ours(), base();
    const auto t0 = Clock::now();
    for (auto _ : state) ours();
    const double oursNs = std::chrono::duration<double, std::nano>(Clock::now() - t0).count() /
                          static_cast<double>(state.iterations());
    // Puts the baseline back at ray 0 too, so both sides go through the list in the same order.
    i = 0;
    const double baseNs = NsPerCall(base, std::max<benchmark::IterationCount>(state.iterations(), 1000), 1);
    // Uses the hit total, so the compiler cannot drop the queries as having no effect.
    benchmark::DoNotOptimize(hits);
    state.counters["ours_ns"] = oursNs;
    state.counters["base_ns"] = baseNs;
    state.counters["ratio"] = oursNs / baseNs;
}
BENCHMARK(BM_RaycastTenThousandColliders);

}  // namespace
