// The script utility surface: ray queries into the shared buffer, hierarchy chores, strings and
// encodings, mirror and shadow math, and the checks scripts rely on.
#include <gtest/gtest.h>

#include <lua.hpp>

#include <filesystem>
#include <fstream>

#include "engine/core/World.h"
#include "engine/graphics/Camera.h"
#include "engine/gui/Image.h"
#include "engine/gui/Toggle.h"
#include "engine/gui/ToggleGroup.h"
#include "engine/lua/LuaError.h"
#include "engine/lua/LuaState.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/gui/Text.h"
#include "engine/gui/GuiFixture.h"
#include "scripting/util/LuaCallHostUtil.h"
#include "base/Log.h"
#include "startup/FirstUtil.h"
#include "support/LuaAllocCounter.h"
#include "support/TempDir.h"

namespace kz9 {
namespace {

using U = LuaCallHostUtil;

class LuaCallHostUtilTest : public test::GuiFixture {
protected:
    // Puts two targets on the +z axis for the ray tests. The box is 2 deep around z = 10, so its
    // front lies at 10 - 1 = 9; the sphere around z = 20 is on layer 5 and is first met at 19.5.
    void SetUp() override {
        GuiFixture::SetUp();
        auto box = engine::GameObject::Create("box");
        box->transform().set_position({0, 0, 10});
        box->AddComponent<engine::BoxCollider>()->size = {2, 2, 2};
        auto far = engine::GameObject::Create("far");
        far->transform().set_position({0, 0, 20});
        far->set_layer(5);
        far->AddComponent<engine::SphereCollider>();
        engine::Physics::SyncTransforms();  // the box's size was set after it joined
    }
    // Runs a chunk and returns the message of the error it raises ("" when none).
    std::string ErrorOf(const std::string& code) {
        // Only script errors become a message; another kind of exception passes through and fails
        // the test. An empty result therefore means that the chunk ran to its end.
        try {
            lua.DoString(code, "case");
        } catch (const engine::LuaError& e) {
            return e.message();
        }
        return "";
    }
    // Passes the value through the global __r and follows Lua's rules: nil and false are false,
    // but 0 and '' are true, so expressions should spell out their comparison. The pop keeps the
    // Lua stack level over many calls.
    bool True(const std::string& expr) {
        lua.DoString("__r = " + expr, "check");
        lua_getglobal(lua.L(), "__r");
        const bool r = lua_toboolean(lua.L(), -1);
        lua_pop(lua.L(), 1);
        return r;
    }
    engine::LuaState lua;
};

// Mask 32 is 1 << 5, so the ray passes through the box and meets the sphere on layer 5; -1 has
// every bit set and lets both through. The form that takes a ray returns the hit, the one that
// takes origin, direction, distance and mask returns a position. A miss gives false with a zero
// position, and a zero direction counts as a miss. In r6 the reach of 5 ends before the box at 9.
TEST_F(LuaCallHostUtilTest, RayQueriesFromScripts) {
    lua.DoString(R"(
        local ok, hit = LuaCallHostUtil.Raycast(Engine.Ray(Engine.Vector3(0, 0, 0), Engine.Vector3(0, 0, 1)))
        r1 = ok and math.abs(hit.distance - 9) < 1e-3 and hit.collider.gameObject.name == 'box'
        ok, hit = LuaCallHostUtil.RaycastLayerMask(Engine.Ray(Engine.Vector3(0, 0, 0), Engine.Vector3(0, 0, 1)), 32)
        r2 = ok and math.abs(hit.distance - 19.5) < 1e-3
        local pos
        ok, pos = LuaCallHostUtil.Raycast(Engine.Vector3(0, 0, 0), Engine.Vector3(0, 0, 1), 100, -1)
        r3 = ok and math.abs(pos.z - 9) < 1e-3
        ok, pos = LuaCallHostUtil.Raycast(Engine.Vector3(5, 0, 0), Engine.Vector3(0, 0, 1), 100, -1)
        r4 = not ok and pos.x == 0 and pos.y == 0 and pos.z == 0
        ok, pos = LuaCallHostUtil.Raycast(Engine.Vector3(0, 0, 0), Engine.Vector3(0, 0, 0), 100, -1)
        r5 = not ok and pos.z == 0
        ok, pos = LuaCallHostUtil.Raycast(Engine.Vector3(0, 0, 0), Engine.Vector3(0, 0, 1), 5, -1)
        r6 = not ok
    )");
    for (const char* r : {"r1", "r2", "r3", "r4", "r5", "r6"}) EXPECT_TRUE(True(r)) << r;
}

TEST_F(LuaCallHostUtilTest, SharedHitBufferIsReusedReplacedAndRequired) {
    // Has to run before a buffer is set up: the query does not create one itself but raises an
    // error that names the missing call.
    EXPECT_NE(ErrorOf("LuaCallHostUtil.RaycastAllNonAlloc(Engine.Vector3(0,0,0), Engine.Vector3(0,0,1), 100, -1)")
                  .find("InitRaycastHitArray first"),
              std::string::npos);
    U::InitRaycastHitArray(8);
    auto first = U::_raycastHits;
    U::InitRaycastHitArray(8);
    // Asking for the same size again keeps the buffer; a different size, 16 further down, replaces
    // it.
    EXPECT_EQ(U::_raycastHits, first);  // the same buffer
    lua.DoString(R"(
        LuaCallHostUtil.InitRaycastHitArray(16)
        hits, count = LuaCallHostUtil.RaycastAllNonAlloc(Engine.Vector3(0,0,0), Engine.Vector3(0,0,1), 100, -1)
        held = hits[0]
    )");
    EXPECT_NE(U::_raycastHits, first);
    EXPECT_EQ(U::_raycastHits->size(), 16u);
    // The count says how many entries belong to this query, here 2 of 16; Length is the capacity.
    // Script indices start at 0, with the box in entry 0 and the sphere in entry 1.
    EXPECT_TRUE(True("count == 2 and hits.Length == 16 and hits[1].collider.gameObject.name == 'far'"));
    // Queries into the same buffer hand back the same list and create nothing on the script side.
    lua.DoString(R"(
        o, d = Engine.Vector3(0, 0, 0), Engine.Vector3(0, 0, 1)
        function __loop() for i = 1, 10000 do local h, n = LuaCallHostUtil.RaycastAllNonAlloc(o, d, 100, -1) end end
        __loop()
    )");
    // rawequal compares identity, so a new wrapper around the same buffer would fail here.
    EXPECT_TRUE(True("rawequal(LuaCallHostUtil.RaycastAllNonAlloc(o, d, 100, -1), hits)"));
    {
        // The function is pushed before the counter exists, so that fetching it is not measured.
        // The chunk above has already run the loop once, which gets one-time allocations out of
        // the way, and it keeps the two vectors in globals so that the loop creates none.
        lua_getglobal(lua.L(), "__loop");
        test::LuaAllocCounter counter(lua.L());
        ASSERT_EQ(lua_pcall(lua.L(), 0, 0, 0), LUA_OK);
        EXPECT_EQ(counter.count(), 0);
    }
    // A hit a script still holds outlives a new buffer.
    U::InitRaycastHitArray(4);
    // A full collection after the buffer was replaced: the hit taken from the 16-entry buffer must
    // still read 9 with nothing but the script holding it.
    lua_gc(lua.L(), LUA_GCCOLLECT);
    EXPECT_TRUE(True("math.abs(held.distance - 9) < 1e-3"));
    // This ray runs parallel to the axis at x = y = 9 and misses both targets; select(2, ...)
    // picks the count out of the two results.
    EXPECT_TRUE(True("select(2, LuaCallHostUtil.RaycastAllNonAlloc(Engine.Vector3(9,9,9), Engine.Vector3(0,0,1), 100, -1)) == 0"));
}

TEST_F(LuaCallHostUtilTest, RangeAndSizeChecksRaiseScriptErrors) {
    lua.DoString("list = LuaCallHostUtil.GetVector3Array(3); list[2] = Engine.Vector3(7, 8, 9)");
    EXPECT_TRUE(True("LuaCallHostUtil.GetValue(list, 2).y == 8"));
    // Indices start at 0, so 2 is the last one in a list of three, and 3 and -1 are the nearest
    // values outside.
    EXPECT_NE(ErrorOf("LuaCallHostUtil.GetValue(list, 3)").find("outside a list of 3"), std::string::npos);
    EXPECT_NE(ErrorOf("LuaCallHostUtil.GetValue(list, -1)").find("outside"), std::string::npos);
    engine::GameObject::Create("cam")->AddComponent<engine::Camera>();
    lua.DoString("cam = Engine.GameObject.Find('cam'):GetComponent(Engine.Camera); four = LuaCallHostUtil.GetVector3Array(4)");
    // The three-entry list is the one short argument in each of these calls; it stands once for an
    // input and once for an output, so both sides are checked for size.
    EXPECT_NE(ErrorOf("LuaCallHostUtil.CalculateLightCameraFrustom(cam, four, list, four, four)").find("four are needed"),
              std::string::npos);
    EXPECT_NE(ErrorOf("LuaCallHostUtil.CalculateFrustumCornersWorld(cam, four, list)").find("four are needed"),
              std::string::npos);
    EXPECT_EQ(ErrorOf("LuaCallHostUtil.CalculateFrustumCornersWorld(cam, four, four)"), "");
    EXPECT_TRUE(True("LuaCallHostUtil.GetPlaneArray(6).Length == 6 and LuaCallHostUtil.GetMatrixArray(2).Length == 2"));
}

TEST_F(LuaCallHostUtilTest, TypedArraysAreZeroFilledAndWritable) {
    struct Case {
        const char* make;
        const char* check;  // on `a`, the array made
    };
    // Zero-filled is meant literally: a matrix starts with 0 on its diagonal instead of as
    // identity, and a colour starts with alpha 0. The element type can be given as a class or as
    // its name, and a length of 0 is accepted.
    const Case cases[] = {
        {"GetCsArray(Engine.Vector3, 3)", "a.Length == 3 and a[2] == Engine.Vector3(0, 0, 0)"},
        {"GetCsArray('Engine.Color', 2)", "a[1].r == 0 and a[1].a == 0"},
        {"GetCsArray(Engine.Matrix4x4, 1)", "a[0]:Get(0, 0) == 0 and a[0]:Get(3, 3) == 0"},
        {"GetCsArray(Engine.Plane, 1)", "a[0].normal == Engine.Vector3(0, 0, 0) and a[0].distance == 0"},
        {"GetCsArray('int', 4)", "a.Length == 4 and a[3] == 0"},
        {"GetCsArray('string', 2)", "a[0] == '' and a[1] == ''"},
        {"GetCsArray('float', 0)", "a.Length == 0"},
        {"GetPlaneArray(2)", "a[1].normal == Engine.Vector3(0, 0, 0)"},
        {"GetMatrixArray(2)", "a.Length == 2 and a[1]:Get(0, 0) == 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.make);
        lua.DoString(std::string("a = LuaCallHostUtil.") + c.make);
        EXPECT_TRUE(True(c.check));
    }
    lua.DoString("a = LuaCallHostUtil.GetCsArray('int', 2); a[1] = 7");
    EXPECT_TRUE(True("a[1] == 7 and a[0] == 0"));
    // Three separate refusals: a known type that has no array form, a negative length, and a first
    // argument that is no type at all.
    EXPECT_NE(ErrorOf("LuaCallHostUtil.GetCsArray(Engine.GameObject, 2)").find("no typed arrays of Engine.GameObject"),
              std::string::npos);
    EXPECT_NE(ErrorOf("LuaCallHostUtil.GetCsArray('int', -1)").find("negative"), std::string::npos);
    EXPECT_NE(ErrorOf("LuaCallHostUtil.GetCsArray(42, 1)").find("element type expected"), std::string::npos);
}

TEST_F(LuaCallHostUtilTest, EditorLoadAssetCallsBackWithNilOnItsFirstStep) {
    lua.DoString(R"(
        calls, got = 0, 'unset'
        co = LuaCallHostUtil.EditorLoadAsset('Assets/any.prefab', function(asset) calls = calls + 1; got = asset end)
        before = calls
        ok1 = coroutine.resume(co)
        ok2 = coroutine.resume(co)
    )");
    // The call returns a coroutine that has not started, so the callback has not run when before
    // is read. got starts as 'unset' because a callback that receives nil would otherwise look
    // like one that never ran.
    EXPECT_TRUE(True("before == 0 and ok1 and calls == 1 and got == nil"));
    // One step finishes the coroutine, so the second resume reports failure and does not call back
    // again.
    EXPECT_TRUE(True("coroutine.status(co) == 'dead' and not ok2 and calls == 1"));
    EXPECT_NE(ErrorOf("LuaCallHostUtil.EditorLoadAsset('x')").find("function expected"), std::string::npos);
}

TEST_F(LuaCallHostUtilTest, Strings) {
    // Compared character by character and not as version numbers: after "1." the '1' of "1.10"
    // sorts before the '9' of "1.9".
    EXPECT_LT(U::StringCompare("1.10", "1.9"), 0);
    EXPECT_GT(U::StringCompare("1.9", "1.10"), 0);
    EXPECT_EQ(U::StringCompare("2.0.1", "2.0.1"), 0);
    EXPECT_LT(U::StringCompare("B", "a"), 0);  // ordinal: upper case first
    struct Case {
        const char* culture;
        const char* text;
        const char* lower;
        const char* upper;
    };
    const Case cases[] = {
        {"en", "Istanbul ÄÖÜ", "istanbul äöü", "ISTANBUL ÄÖÜ"},
        {"tr", "Istanbul iı", "ıstanbul iı", "ISTANBUL İI"},
        {"de", "straße", "straße", "STRASSE"},
        {"zh-CN", "中文ABC", "中文abc", "中文ABC"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.culture);
        EXPECT_EQ(U::StringToLower(c.text, c.culture), c.lower);
        EXPECT_EQ(U::StringToUpper(c.text, c.culture), c.upper);
    }
    // Scripts may leave the culture out, and letters outside ASCII are still converted.
    EXPECT_TRUE(True("LuaCallHostUtil.StringToUpper('abc') == 'ABC' and LuaCallHostUtil.StringToLower('ÀB') == 'àb'"));
}

TEST_F(LuaCallHostUtilTest, ConvertStringToBytesByEncoding) {
    using B = std::vector<std::uint8_t>;
    // The same character takes three bytes in UTF-8 and two in GB2312, while ASCII cannot hold it
    // and puts a single '?' in its place.
    EXPECT_EQ(U::ConvertStringToBytes("a中", "utf-8"), (B{'a', 0xE4, 0xB8, 0xAD}));
    EXPECT_EQ(U::ConvertStringToBytes("a中", "ascii"), (B{'a', '?'}));
    EXPECT_EQ(U::ConvertStringToBytes("a中文", "gb2312"), (B{'a', 0xD6, 0xD0, 0xCE, 0xC4}));
    EXPECT_EQ(U::ConvertStringToBytes("", "gb2312"), B{});
    // An unknown encoding name raises an exception; there is no fallback to a default.
    EXPECT_THROW(U::ConvertStringToBytes("x", "no-such-encoding"), std::invalid_argument);
    // Scripts get the bytes as a Lua string. The backslashes are doubled so that Lua, not C++,
    // decodes the escapes.
    EXPECT_TRUE(True("LuaCallHostUtil.ConvertStringToBytes('中', 'gb2312') == '\\xD6\\xD0'"));
}

TEST_F(LuaCallHostUtilTest, MirrorMath) {
    // The plane is given as its normal and d, with dot(normal, p) + d = 0 on it. Here that is y =
    // 0, so y = 2 becomes -2 and the rest stays.
    const glm::mat4 r = U::CalculateReflectionMatrix({0, 1, 0, 0});
    const glm::vec4 p = r * glm::vec4(1, 2, 3, 1);
    EXPECT_NEAR(glm::distance(glm::vec3(p), glm::vec3(1, -2, 3)), 0, 1e-6);
    // A plane off the origin: y = 1 (normal up, d = -1) mirrors (0, 3, 0) to (0, -1, 0).
    const glm::vec4 q = U::CalculateReflectionMatrix({0, 1, 0, -1}) * glm::vec4(0, 3, 0, 1);
    EXPECT_NEAR(glm::distance(glm::vec3(q), glm::vec3(0, -1, 0)), 0, 1e-6);
    EXPECT_EQ(U::sgn(3), 1);
    EXPECT_EQ(U::sgn(-0.5f), -1);
    EXPECT_EQ(U::sgn(0), 0);

    // The oblique projection's near plane is the clip plane: points on it map to clip depth -w.
    engine::Camera cam;
    cam.orthographic = false;
    glm::mat4 proj = glm::perspective(glm::radians(60.f), 1.f, 0.3f, 1000.f);
    const glm::vec4 clip(0, 0.6f, -0.8f, -2.f);  // camera space: dot(clip, (x, y, z, 1)) = 0 on the plane
    U::CalculateObliqueMatrix(proj, clip);
    // Each point solves the plane equation: (0, 0, -2.5) gives 0.8 * 2.5 - 2 = 0 and (0, 4, 0.5)
    // gives 2.4 - 0.4 - 2 = 0. The last one lies behind the camera, where w is negative, and the
    // ratio still has to be -1.
    for (glm::vec3 onPlane : {glm::vec3(0, 0, -2.5f), glm::vec3(1, 0, -2.5f), glm::vec3(0, 4, 0.5f)}) {
        const glm::vec4 c = proj * glm::vec4(onPlane, 1);
        EXPECT_NEAR(c.z / c.w, -1.f, 1e-4) << onPlane.x << "," << onPlane.y << "," << onPlane.z;
    }
}

TEST_F(LuaCallHostUtilTest, FrustumTestUsesCachedPlanesUntilDirty) {
    auto camGo = engine::GameObject::Create("cam");
    auto cam = camGo->AddComponent<engine::Camera>();
    cam->orthographic = false;
    const engine::Bounds ahead({0, 0, 10}, {1, 1, 1}), behind({0, 0, -10}, {1, 1, 1}),
        straddling({0, 0, 0.3f}, {4, 4, 4});
    EXPECT_TRUE(U::TestPlanesAABB(*cam, ahead));
    EXPECT_FALSE(U::TestPlanesAABB(*cam, behind));
    // Being partly inside is enough: this box reaches from behind the camera to in front of it.
    EXPECT_TRUE(U::TestPlanesAABB(*cam, straddling));
    // The test clears the flag once it has planes, and later calls reuse them until somebody sets
    // it again.
    EXPECT_FALSE(U::IsDirty);
    // Half a turn about y makes the camera look along -z, so the right answers for the two boxes
    // swap. Moving a camera does not set the flag; the caller has to.
    camGo->transform().set_eulerAngles({0, 180, 0});
    EXPECT_TRUE(U::TestPlanesAABB(*cam, ahead));  // stale planes until a script says so
    U::IsDirty = true;
    EXPECT_FALSE(U::TestPlanesAABB(*cam, ahead));
    EXPECT_TRUE(U::TestPlanesAABB(*cam, behind));
    lua.DoString("LuaCallHostUtil.IsDirty = true");
    // The script writes the same static flag that the C++ side reads, not a copy of its own.
    EXPECT_TRUE(U::IsDirty);
    EXPECT_TRUE(True("LuaCallHostUtil.planes.Length == 6"));
}

TEST_F(LuaCallHostUtilTest, LightFrustumBoxAndWorldCorners) {
    auto light = engine::GameObject::Create("light");
    light->transform().set_position({0, 10, 0});
    light->transform().set_eulerAngles({90, 0, 0});  // looking down: local z is world -y
    auto cam = light->AddComponent<engine::Camera>();
    // Near corners lie at world y = 0 and far ones at y = -2, which from a light at height 10
    // looking down are depths 10 and 12. Over both sets x runs from -3 to 3 and z from 1 to 9, and
    // the expected box spans exactly these ranges.
    std::vector<glm::vec3> nearC = {{-1, 0, 1}, {1, 0, 1}, {1, 0, 2}, {-1, 0, 2}};
    std::vector<glm::vec3> farC = {{-3, -2, 5}, {3, -2, 5}, {3, -2, 9}, {-3, -2, 9}};
    std::vector<glm::vec3> ln(4), lf(4);
    U::CalculateLightCameraFrustom(*cam, nearC, farC, ln, lf);
    const glm::vec3 lo(-3, 1, 10), hi(3, 9, 12);  // light space: x, y = world z, z = 10 - world y
    // The corner order is part of the result: low x and low y first, then high x, then both high,
    // then high y alone.
    const std::vector<glm::vec3> wantNear = {{lo.x, lo.y, lo.z}, {hi.x, lo.y, lo.z}, {hi.x, hi.y, lo.z}, {lo.x, hi.y, lo.z}};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_NEAR(glm::distance(ln[i], wantNear[i]), 0, 1e-4) << i;
        // The far corners repeat the near ones in x and y and differ only in depth, because the
        // result is a box and not a tapering frustum.
        EXPECT_NEAR(glm::distance(lf[i], glm::vec3(wantNear[i].x, wantNear[i].y, hi.z)), 0, 1e-4) << i;
    }
    std::vector<glm::vec3> world(4);
    U::CalculateFrustumCornersWorld(*cam, {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}, {0, 0, 0}}, world);
    // One unit along the light's own z leads downwards, from height 10 to 9; the local origin,
    // checked next, gives the light's position.
    EXPECT_NEAR(glm::distance(world[0], glm::vec3(0, 9, 0)), 0, 1e-4);
    EXPECT_NEAR(glm::distance(world[3], glm::vec3(0, 10, 0)), 0, 1e-4);
}

TEST_F(LuaCallHostUtilTest, HierarchyChores) {
    auto parent = Ui("parent", {0, 0}, {300, 200});
    parent->set_layer(5);
    auto templ = Ui("templ", {40, 40}, {10, 10});
    Ui("inner", {0, 0}, {5, 5}, templ);
    templ->transform().set_localScale({3, 3, 3});

    auto clone = U::AddChild(*parent, templ.get(), true, true);
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->parentObject(), parent.get());
    EXPECT_EQ(clone->layer(), 5);
    EXPECT_EQ(clone->transform().GetChild(0).gameObject().layer(), 5);  // recursive
    // The template's scale of 3 is not carried over. Anchors from (0, 0) to (1, 1) with zero
    // offsets then make the clone fill its parent, whatever size the template had.
    EXPECT_EQ(clone->transform().localScale(), glm::vec3(1));
    auto* rect = engine::RectOf(*clone);
    EXPECT_EQ(rect->anchorMin(), glm::vec2(0, 0));
    EXPECT_EQ(rect->anchorMax(), glm::vec2(1, 1));
    EXPECT_EQ(rect->offsetMin(), glm::vec2(0, 0));
    EXPECT_EQ(rect->offsetMax(), glm::vec2(0, 0));
    EXPECT_EQ(U::AddChild(*parent, nullptr, true, true), nullptr);

    // Without changeLayer the layer stays; the node form always adopts it.
    auto other = engine::GameObject::Create("other");
    U::SetParentAndAlign(*other, parent.get(), false, false);
    EXPECT_EQ(other->layer(), 0);
    U::SetParentAndAlign(other->transform(), parent.get(), false);
    EXPECT_EQ(other->layer(), 5);
    U::SetParentAndAlign(*other, nullptr, false, true);  // nothing
    EXPECT_EQ(other->parentObject(), parent.get());

    // Search by path, components on the node or below (inactive ones too), fast forms that raise.
    clone->transform().GetChild(0).gameObject().AddComponent<engine::Image>();
    // Switched off on purpose: the searches below have to find the image on an inactive object.
    clone->transform().GetChild(0).gameObject().SetActive(false);
    lua.DoString("p = Engine.GameObject.Find('Canvas/parent').transform");
    // The path works because the clone keeps the plain name of its template.
    EXPECT_TRUE(True("LuaCallHostUtil.FindChildObject(p, 'templ/inner').name == 'inner'"));
    EXPECT_TRUE(True("LuaCallHostUtil.FindChildObject(p, 'nope') == nil"));
    // The clone itself has no image, so the search continues below it and returns the one on
    // inner.
    EXPECT_TRUE(True("LuaCallHostUtil.FindChildComponent(p, 'templ', Engine.UI.Image).gameObject.name == 'inner'"));
    EXPECT_TRUE(True("LuaCallHostUtil.FindChildComponent(p, '', Engine.UI.Image) ~= nil"));
    EXPECT_TRUE(True("LuaCallHostUtil.FindChildComponent(p, 'nope', Engine.UI.Image) == nil"));
    EXPECT_TRUE(True("LuaCallHostUtil.FComp(p, 'templ/inner', Engine.UI.Image) ~= nil"));
    // Where the Find forms return nil for a missing path, FComp and FGO raise an error that
    // contains the path.
    EXPECT_NE(ErrorOf("LuaCallHostUtil.FComp(p, 'nope', Engine.UI.Image)").find("no child at \"nope\""), std::string::npos);
    EXPECT_NE(ErrorOf("LuaCallHostUtil.FGO(p, 'nope')").find("no child at"), std::string::npos);
    EXPECT_TRUE(True("LuaCallHostUtil.GetUIRect(Engine.GameObject.Find('Canvas/parent')) ~= nil"));
    // The first call adds the image and the second has to return that same one, not add another.
    EXPECT_TRUE(True("LuaCallHostUtil.AddMissingComponent(Engine.GameObject.Find('Canvas/parent'), Engine.UI.Image) == "
                     "LuaCallHostUtil.AddMissingComponent(Engine.GameObject.Find('Canvas/parent'), Engine.UI.Image)"));

    // SetLayer goes depth first through every descendant.
    lua.DoString("LuaCallHostUtil.SetLayer(p, 3)");
    EXPECT_EQ(clone->transform().GetChild(0).gameObject().layer(), 3);

    // RemoveChild destroys the direct children at the end of the frame; a script's reference then
    // reports nil. An object destroyed at once earlier in the frame is nil at once.
    lua.DoString("kid = LuaCallHostUtil.FindChildObject(p, 'templ'); LuaCallHostUtil.RemoveChild(p)");
    // The two children are the clone and the object reparented above.
    EXPECT_EQ(parent->transform().childCount(), 2);  // still there until the frame ends
    EXPECT_TRUE(True("not LuaCallHostUtil.IsNil(p) and LuaCallHostUtil.IsNil(nil)"));
    Step();
    EXPECT_EQ(parent->transform().childCount(), 0);
    EXPECT_TRUE(True("LuaCallHostUtil.IsNil(kid)"));
    lua.DoString("now = Engine.GameObject('now')");
    engine::DestroyImmediate(engine::GameObject::Find("now"));
    EXPECT_TRUE(True("LuaCallHostUtil.IsNil(now)"));
}

TEST_F(LuaCallHostUtilTest, ToggleGroupAndUiRaycast) {
    auto groupGo = Ui("group");
    auto group = groupGo->AddComponent<engine::ToggleGroup>();
    // Allows a group in which no toggle is on; the nil result below depends on that state.
    group->allowSwitchOff = true;
    std::vector<std::shared_ptr<engine::Toggle>> toggles;
    for (const char* n : {"t0", "t1", "t2"}) {
        auto t = Ui(n, {0, 0}, {10, 10}, groupGo)->AddComponent<engine::Toggle>();
        // Turned off before it joins, so that no toggle enters the group switched on.
        t->set_isOn(false);
        t->set_group(group);
        toggles.push_back(t);
    }
    lua.DoString("g = Engine.GameObject.Find('Canvas/group'):GetComponent(Engine.UI.ToggleGroup)");
    EXPECT_TRUE(True("LuaCallHostUtil.GetCurrToggle(g) == nil"));
    toggles[1]->set_isOn(true);
    EXPECT_TRUE(True("LuaCallHostUtil.GetCurrToggle(g).gameObject.name == 't1'"));

    auto back = Ui("back", {200, 0}, {300, 300});
    back->AddComponent<engine::Image>();
    auto front = Ui("front", {200, 0}, {50, 50});
    front->AddComponent<engine::Image>();
    // UIRaycastAll takes no position from the script and works from where the pointer is, so the
    // pointer is moved first. Both images are centred on the same spot; front was created later,
    // lies on top and comes first in the list.
    events->PointerMove(-1, Centre(*front));
    lua.DoString("hits = LuaCallHostUtil.UIRaycastAll()");
    EXPECT_TRUE(True("hits.Count == 2 and hits[0].gameObject.name == 'front' and hits[1].gameObject.name == 'back'"));
    events->PointerMove(-1, {1, 1});
    EXPECT_TRUE(True("LuaCallHostUtil.UIRaycastAll().Count == 0"));
}

TEST_F(LuaCallHostUtilTest, ExitAppFlushesTheLogThenEndsOrQuits) {
    test::TempDir dir;
    engine::Device::UseDataFolder(dir.path().string());
    FirstUtil::IsShowLog = true;
    Log::Debug("before exit");
    std::string seen;
    // Stands in for ending the process, which would take the test run with it. It reads the log
    // files at the very moment of the kill, so a line still waiting in memory would be missing
    // from seen.
    U::KillProcess = [&] {
        // What the log holds when the process would end.
        for (auto& e : std::filesystem::recursive_directory_iterator(dir.path()))
            if (e.is_regular_file() && e.path().extension() == ".txt") {
                std::ifstream in(e.path());
                seen.assign(std::istreambuf_iterator<char>(in), {});
            }
        // Plays a system that refuses the kill. ExitApp has to catch this and ask the player to
        // quit instead; the script call below must not fail because of it.
        throw std::runtime_error("refused");
    };
    lua.DoString("LuaCallHostUtil.ExitApp()");
    EXPECT_NE(seen.find("before exit"), std::string::npos) << seen;
    EXPECT_TRUE(player->quitRequested());  // the orderly quit after the refusal
}

}  // namespace
}  // namespace kz9
