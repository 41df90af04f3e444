// The allocation-free helpers: the same values as the ordinary binding calls, written into the
// caller's object, no allocation on either side, and host errors as prefixed Lua errors.
#include <gtest/gtest.h>

#include <lua.hpp>

#include "engine/core/Transform.h"
#include "engine/graphics/Camera.h"
#include "engine/lua/LuaError.h"
#include "engine/lua/LuaState.h"
#include "scripting/util/TransformUtil.h"
#include "support/EngineTest.h"
#include "support/LuaAllocCounter.h"

namespace kz9 {
namespace {

// Runs Lua snippets against a small scene and checks each allocation-free helper against the
// ordinary binding call for the same value. SetUp builds the objects first and then a script that
// finds them by path and leaves node, cam, the reusable v, m and col, and some comparison
// functions as Lua globals. The tests work through those globals: value checks come back to C++ as
// booleans, the allocation test counts around a warmed loop, and the error test catches LuaError.
// The setter and child tests also hold the C++ transforms, to see what a script call did to them.
class NoGcTest : public test::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        auto parent = engine::GameObject::Create("parent");
        // The parent is moved and turned so that the world and local values of node differ. With a
        // parent at the origin, a helper that read the local position for the world one would
        // still pass.
        parent->transform().set_position({1, 2, 3});
        parent->transform().set_eulerAngles({0, 90, 0});
        auto node = engine::GameObject::Create("node", parent);
        node->transform().set_localPosition({4, 5, 6});
        node->transform().set_localEulerAngles({10, 20, 30});
        // The three scale factors differ, so a helper that swapped or repeated a component is
        // caught by same3. The position and the angles are chosen the same way.
        node->transform().set_localScale({2, 3, 4});
        auto cam = engine::GameObject::Create("cam");
        cam->transform().set_position({0, 1, -10});
        cam->transform().set_eulerAngles({5, 10, 0});
        auto c = cam->AddComponent<engine::Camera>();
        c->orthographic = false;
        // The objects v, m and col are made once and then overwritten by call after call, so a
        // test must not count on what they hold from before. The comparisons use an absolute
        // margin of 1e-4, and the matrix loops run from 0 to 3 because Get takes zero-based rows
        // and columns.
        lua.DoString(R"(
            node = Engine.GameObject.Find('parent/node').transform
            cam = Engine.GameObject.Find('cam'):GetComponent(Engine.Camera)
            v = Engine.Vector3(0, 0, 0)
            m = Engine.Matrix4x4.identity
            col = Engine.Color(0, 0, 0, 0)
            function near(a, b) return math.abs(a - b) < 1e-4 end
            function same3(a, b) return near(a.x, b.x) and near(a.y, b.y) and near(a.z, b.z) end
            function same4(a, b)
              for r = 0, 3 do for c = 0, 3 do if not near(a:Get(r, c), b:Get(r, c)) then return false end end end
              return true
            end
            function sameColor(a, b) return near(a.r, b.r) and near(a.g, b.g) and near(a.b, b.b) and near(a.a, b.a) end
        )", "setup");
    }
    // Stores the expression in the global __r, reads it with lua_toboolean and pops it, so the
    // stack is level again. By Lua's rule only nil and false count as false; the number 0 would be
    // true. A script error leaves as a LuaError from DoString and does not come back as false.
    bool True(const std::string& expr) {
        lua.DoString("__r = " + expr, "check");
        lua_getglobal(lua.L(), "__r");
        bool r = lua_toboolean(lua.L(), -1);
        lua_pop(lua.L(), 1);
        return r;
    }
    // The framework makes a new fixture for each test, so globals set by one test, such as p or
    // __loop, are not there in the next.
    engine::LuaState lua;
};

TEST_F(NoGcTest, EveryHelperGivesTheOrdinaryCallsValueIntoTheSameObject) {
    struct Case {
        const char* call;      // writes into its last argument and returns it
        const char* result;    // that argument
        const char* ordinary;  // the ordinary binding call
        const char* compare;
    };
    // The rows run in order and share v, m and col. The second LerpNoGc row passes 2 as the factor
    // and expects the end colour itself: the factor is held to 1, where plain arithmetic would
    // give red 0 + 2 * (1 - 0) = 2.
    const Case cases[] = {
        {"TransformUtil.GetPositionNoGc(node, v)", "v", "node.position", "same3"},
        {"TransformUtil.GetLocalPositionNoGc(node, v)", "v", "node.localPosition", "same3"},
        {"TransformUtil.GetEulerAnglesNoGc(node, v)", "v", "node.eulerAngles", "same3"},
        {"TransformUtil.GetLocalEulerAnglesNoGc(node, v)", "v", "node.localEulerAngles", "same3"},
        {"TransformUtil.GetLocalScaleNoGc(node, v)", "v", "node.localScale", "same3"},
        {"CameraUtil.GetViewMatrixNoGc(cam, m)", "m", "cam.worldToCameraMatrix", "same4"},
        {"CameraUtil.GetProjectionMatrixNoGc(cam, m)", "m", "cam.projectionMatrix", "same4"},
        {"CameraUtil.GetVPMatrixNoGc(cam, false, m)", "m", "cam.projectionMatrix * cam.worldToCameraMatrix", "same4"},
        {"CameraUtil.GetVPMatrixNoGc(cam, true, m)", "m", "cam.projectionMatrix * cam.worldToCameraMatrix", "same4"},
        {"CameraUtil.WorldToScreenPointNoGc(cam, Engine.Vector3(1, 2, 3), v)", "v",
         "cam:WorldToScreenPoint(Engine.Vector3(1, 2, 3))", "same3"},
        {"CameraUtil.WorldToViewportPointNoGc(cam, Engine.Vector3(1, 2, 3), v)", "v",
         "cam:WorldToViewportPoint(Engine.Vector3(1, 2, 3))", "same3"},
        {"CameraUtil.ViewportToWorldPointNoGc(cam, Engine.Vector3(0.2, 0.7, 12), v)", "v",
         "cam:ViewportToWorldPoint(Engine.Vector3(0.2, 0.7, 12))", "same3"},
        {"ColorUtil.LerpNoGc(Engine.Color(0, 0.2, 0.4, 1), Engine.Color(1, 1, 1, 0), 0.25, col)", "col",
         "Engine.Color.Lerp(Engine.Color(0, 0.2, 0.4, 1), Engine.Color(1, 1, 1, 0), 0.25)", "sameColor"},
        {"ColorUtil.LerpNoGc(Engine.Color(0, 0.2, 0.4, 1), Engine.Color(1, 1, 1, 0), 2, col)", "col",
         "Engine.Color(1, 1, 1, 0)", "sameColor"},
        {"ColorUtil.LinearNoGc(Engine.Color(0.5, 0.02, 1, 0.3), col)", "col",
         "ColorUtil.Linear(Engine.Color(0.5, 0.02, 1, 0.3))", "sameColor"},
        {"MatrixUtil.MultiplyPointNoGc(cam.projectionMatrix, Engine.Vector3(1, 2, 30), v)", "v",
         "cam.projectionMatrix:MultiplyPoint(Engine.Vector3(1, 2, 30))", "same3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        // This line makes the call, and rawequal compares identity without any __eq, so a helper
        // that returned a new object with equal values would fail.
        EXPECT_TRUE(True(std::string("rawequal(") + c.call + ", " + c.result + ")"));
        // Reads the object that the line above has just filled. Run the other way round, it would
        // compare what the previous row left there.
        EXPECT_TRUE(True(std::string(c.compare) + "(" + c.result + ", " + c.ordinary + ")"));
    }
    // The last call's value is the one held.
    lua.DoString("TransformUtil.GetLocalPositionNoGc(node, v); TransformUtil.GetLocalScaleNoGc(node, v)");
    // Both helpers wrote into v, so the local position 4, 5, 6 is gone and only the scale is left.
    // A script that needs both values at once has to pass two objects.
    EXPECT_TRUE(True("same3(v, Engine.Vector3(2, 3, 4))"));
    // A sRGB mid grey is about 0.214 in linear space; alpha stays.
    EXPECT_TRUE(True("near(ColorUtil.Linear(Engine.Color(0.5, 0.5, 0.5, 0.3)).r, 0.21404) and "
                     "ColorUtil.Linear(Engine.Color(0.5, 0.5, 0.5, 0.3)).a > 0.29"));
    lua.DoString("ColorUtil.Set(col, 0.1, 0.2, 0.3, 0.4)");
    EXPECT_TRUE(True("sameColor(col, Engine.Color(0.1, 0.2, 0.3, 0.4))"));
    // select('#', ...) counts the returned values, and Set returns none, while the other helpers
    // return the object they filled. That is why Set has no row in the table above, whose check
    // needs a result.
    EXPECT_TRUE(True("select('#', ColorUtil.Set(col, 1, 1, 1, 1)) == 0"));
}

TEST_F(NoGcTest, TenThousandCallsAllocateNothing) {
    const char* loops[] = {
        "TransformUtil.GetPositionNoGc(node, v)",
        "TransformUtil.GetLocalPositionNoGc(node, v)",
        "TransformUtil.GetEulerAnglesNoGc(node, v)",
        "TransformUtil.GetLocalEulerAnglesNoGc(node, v)",
        "TransformUtil.GetLocalScaleNoGc(node, v)",
        "CameraUtil.GetVPMatrixNoGc(cam, false, m)",
        "CameraUtil.GetViewMatrixNoGc(cam, m)",
        "CameraUtil.GetProjectionMatrixNoGc(cam, m)",
        "CameraUtil.WorldToScreenPointNoGc(cam, p, v)",
        "CameraUtil.WorldToViewportPointNoGc(cam, p, v)",
        "CameraUtil.ViewportToWorldPointNoGc(cam, p, v)",
        "ColorUtil.LerpNoGc(ca, cb, 0.5, col)",
        "ColorUtil.LinearNoGc(ca, col)",
        "ColorUtil.Set(col, 0.1, 0.2, 0.3, 0.4)",
        "MatrixUtil.MultiplyPointNoGc(m, p, v)",
    };
    // The inputs are made once, outside the loops. Building an Engine.Vector3 or Engine.Color
    // inside a loop would allocate on each pass and hide what the helper itself does.
    lua.DoString("p = Engine.Vector3(1, 2, 3); ca = Engine.Color(0.1, 0.2, 0.3, 1); cb = Engine.Color(1, 1, 1, 1)");
    for (const char* call : loops) {
        SCOPED_TRACE(call);
        // The loop is compiled into a global function here, before counting starts, because
        // compiling a chunk allocates too.
        lua.DoString(std::string("function __loop() for i = 1, 10000 do ") + call + " end end", "loop");
        lua.DoString("__loop()");  // warm: the first call may fill caches
        lua_State* L = lua.L();
        lua_getglobal(L, "__loop");
        long long allocations = 0;
        int rc = 0;
        {
            // The block limits the counter to this one call. The function is already on the stack,
            // and the count is copied out before the block ends, so neither the error text nor the
            // test messages below can add to it.
            test::LuaAllocCounter counter(L);
            // lua_pcall runs the compiled function directly; going through DoString would count
            // the compiling of a new chunk.
            rc = lua_pcall(L, 0, 0, 0);
            allocations = counter.count();
        }
        ASSERT_EQ(rc, LUA_OK) << lua_tostring(L, -1);
        EXPECT_EQ(allocations, 0);
    }
    // The ordinary call that returns a new value does allocate: the counter sees allocations.
    lua.DoString("function __loop() for i = 1, 10000 do local x = node.position end end");
    lua_State* L = lua.L();
    lua_getglobal(L, "__loop");
    test::LuaAllocCounter counter(L);
    ASSERT_EQ(lua_pcall(L, 0, 0, 0), LUA_OK);
    // One new value per pass makes at least 10000 allocations. It is a lower bound because a
    // single value may take more than one.
    EXPECT_GE(counter.count(), 10000);
}

TEST_F(NoGcTest, HostErrorsBecomePrefixedLuaErrors) {
    // Each row has one wrong argument: an output object of another type, nil for the transform or
    // for the output, a camera in place of a transform and the reverse, or text for a number.
    const char* bad[] = {
        "TransformUtil.GetPositionNoGc(node, Engine.Color(0, 0, 0, 0))",
        "TransformUtil.GetPositionNoGc(nil, v)",
        "TransformUtil.GetPositionNoGc(cam, v)",
        "CameraUtil.GetViewMatrixNoGc(node, m)",
        "ColorUtil.LerpNoGc(col, col, 'x', col)",
        "ColorUtil.Set(v, 1, 2, 3, 4)",
        "MatrixUtil.MultiplyPointNoGc(m, p, nil)",
    };
    // MultiplyPointNoGc needs a real p here, or its row would fail on the second argument and
    // never reach the nil output it is meant to test.
    lua.DoString("p = Engine.Vector3(1, 2, 3)");
    for (const char* call : bad) {
        SCOPED_TRACE(call);
        try {
            lua.DoString(call, "bad");
            // Reached only when the script raised nothing. It records a failure and goes on, so
            // the remaining rows still run.
            ADD_FAILURE() << "no error";
        } catch (const engine::LuaError& e) {
            EXPECT_NE(e.message().find("[host] "), std::string::npos) << e.message();
            EXPECT_NE(e.message().find("bad argument"), std::string::npos) << e.message();
        }
    }
    // A destroyed node is refused, not read.
    lua.DoString("gone = Engine.GameObject('gone').transform");
    // The Lua global gone still refers to the transform after this. DestroyImmediate is used so
    // that the object is gone before the next script runs.
    engine::DestroyImmediate(engine::GameObject::Find("gone"));
    try {
        lua.DoString("TransformUtil.GetPositionNoGc(gone, v)", "destroyed");
        ADD_FAILURE() << "no error";
    } catch (const engine::LuaError& e) {
        EXPECT_NE(e.message().find("destroyed"), std::string::npos) << e.message();
    }
}

TEST_F(NoGcTest, SettersSkipUnchangedValuesAndMovesAlwaysApply) {
    engine::Transform& t = engine::GameObject::Find("parent/node")->transform();
    struct Case {
        const char* call;
        bool marks;
    };
    // Rows build on each other, starting from position 4, 5, 6 and scale 2, 3, 4; after the third
    // row x is 4.5. The value 4.0000001 counts as unchanged: floats just above 4 lie about 4.8e-7
    // apart, so it rounds to 4. MoveX and RotateX by 0 still mark the transform, because moves do
    // not compare.
    const Case cases[] = {
        {"TransformUtil.SetX(node, 4)", false},          {"TransformUtil.SetX(node, 4.0000001)", false},
        {"TransformUtil.SetX(node, 4.5)", true},         {"TransformUtil.MoveX(node, 0)", true},
        {"TransformUtil.SetY(node, 5)", false},          {"TransformUtil.SetZ(node, 7)", true},
        {"TransformUtil.SetScaleY(node, 3)", false},     {"TransformUtil.SetScaleZ(node, 1)", true},
        {"TransformUtil.SetRotationZ(node, node.localEulerAngles.z)", false},
        {"TransformUtil.SetRotationY(node, 45)", true},  {"TransformUtil.RotateX(node, 0)", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        // The version is read again for each row, so a change made by an earlier row is not taken
        // for one made by this call.
        const auto before = t.version();
        lua.DoString(c.call);
        EXPECT_EQ(t.version() != before, c.marks);
    }
    EXPECT_FLOAT_EQ(t.localPosition().x, 4.5f);
    EXPECT_FLOAT_EQ(t.localPosition().z, 7.f);
    EXPECT_NEAR(t.localEulerAngles().y, 45.f, 1e-3);
    lua.DoString("TransformUtil.MoveY(node, -1); TransformUtil.RotateZ(node, 10)");
    EXPECT_FLOAT_EQ(t.localPosition().y, 4.f);

    // The world position of a local point.
    lua.DoString("TransformUtil.SetWorldPositionByLocalPosition(node, 0, 0, 1)");
    // As a float, 1.0000001 is the next value above 1, about 1.2e-7 away, and counts as equal. The
    // margin is not a fixed one such as 1e-6, since that would also make 0 and 1e-30 equal in the
    // line below.
    EXPECT_TRUE(TransformUtil::Approximately(1.f, 1.0000001f));
    EXPECT_FALSE(TransformUtil::Approximately(0.f, 1e-30f));
}

TEST_F(NoGcTest, MoveChildrenToMovesAllInOrderKeepingWorldPlacement) {
    auto src = engine::GameObject::Create("src");
    src->transform().set_position({10, 0, 0});
    auto dst = engine::GameObject::Create("dst");
    std::vector<glm::vec3> world;
    for (const char* n : {"a", "b", "c"}) {
        auto c = engine::GameObject::Create(n, src);
        // The number of positions stored so far gives x = 0, 1, 2, which with src at 10 makes
        // world x 10, 11 and 12. As dst is placed elsewhere, children that kept their local
        // positions would end up in the wrong place.
        c->transform().set_localPosition({static_cast<float>(world.size()), 0, 0});
        world.push_back(c->transform().position());
    }
    lua.DoString("TransformUtil.MoveChildrenTo(Engine.GameObject.Find('src').transform, Engine.GameObject.Find('dst').transform)");
    // Moving a child shortens the list being walked. A loop with a rising index would move a, then
    // c, and leave b behind, which this count would show.
    EXPECT_EQ(src->transform().childCount(), 0);
    ASSERT_EQ(dst->transform().childCount(), 3);
    const char* names[] = {"a", "b", "c"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(dst->transform().GetChild(i).name(), names[i]);
        EXPECT_NEAR(glm::distance(dst->transform().GetChild(i).position(), world[static_cast<std::size_t>(i)]), 0, 1e-4);
    }
}

}  // namespace
}  // namespace kz9
