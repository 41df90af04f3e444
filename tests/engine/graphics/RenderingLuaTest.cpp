// What scripts do with the rendering services, seen on the recording device: command lists on a
// camera, instanced and indirect draws, per-draw sets, global properties and keywords, temporary
// render textures, lights and visibility groups.
#include <gtest/gtest.h>

#include "engine/graphics/GraphicsFixture.h"
#include "engine/graphics/RenderTexture.h"
#include "engine/graphics/Shader.h"
#include "engine/graphics/recording/RecordingDevice.h"
#include "engine/lua/LuaState.h"

namespace kz9::test {
namespace {

using namespace engine;

// The tests share one pattern: a Lua chunk sets up state, Step() runs a frame, and the recorded
// calls are checked. The chunks of a test run in one LuaState, so a global such as list or group
// set in one chunk is still there in the next, while a local is gone when its chunk ends.
class RenderingLuaTest : public GraphicsFixture {
protected:
    // The order matters: the device becomes current before the camera and the script's mesh and
    // material are made, and the camera must exist before the setup chunk looks it up by name. The
    // mesh and material get names because recorded calls are matched by name.
    void SetUp() override {
        GraphicsFixture::SetUp();
        GraphicsDevice::SetCurrent(&device);
        RenderStep::SubmitEveryFrame();
        MakeCamera();
        lua = std::make_unique<LuaState>();
        lua->DoString(R"(
            cam = Engine.GameObject.Find("Camera"):GetComponent(Engine.Camera)
            quad = Engine.Mesh()
            quad.vertices = { Engine.Vector3(-0.5, -0.5, 0), Engine.Vector3(-0.5, 0.5, 0),
                              Engine.Vector3(0.5, 0.5, 0), Engine.Vector3(0.5, -0.5, 0) }
            quad:SetTriangles({ 0, 1, 2, 0, 2, 3 }, 0)
            quad.name = "quad"
            mat = Engine.Material("KZ9/Scene/Standard")
            mat.name = "grass"
        )", "setup");
    }
    void TearDown() override {
        // Drops the Lua state, and with it the references scripts hold, while the fixture is still
        // set up.
        lua.reset();
        GraphicsFixture::TearDown();
    }
    // Uses EXPECT rather than ASSERT because ASSERT needs a function returning void. With no draw
    // it returns an empty static record, so the reference stays valid and the caller's own checks
    // fail instead of crashing.
    const RecordedCall& OnlyDraw() {
        auto draws = device.Draws();
        EXPECT_EQ(draws.size(), 1u);
        static RecordedCall none;
        return draws.empty() ? none : *draws[0];
    }
    RecordingDevice device;
    std::unique_ptr<LuaState> lua;
};

TEST_F(RenderingLuaTest, InstancedDrawOfAListAtTheCamerasPointWithItsPropertySet) {
    // The matrices move by x = 1, 2 and 3. The list is a global so that the later chunk can remove
    // the same object from the same camera event.
    lua->DoString(R"(
        local m = {}
        for i = 1, 3 do m[i] = Engine.Matrix4x4.TRS(Engine.Vector3(i, 0, 0), Engine.Quaternion.identity, Engine.Vector3(1, 1, 1)) end
        local block = Engine.MaterialPropertyBlock()
        block:SetFloat("_Wind", 0.5)
        list = Engine.Rendering.CommandBuffer()
        list.name = "grass"
        list:DrawMeshInstanced(quad, 0, mat, 0, m, 3, block)
        cam:AddCommandBuffer(Engine.Rendering.CameraEvent.BeforeSkybox, list)
        count = cam.commandBufferCount
    )", "test");
    Step();
    const auto& d = OnlyDraw();
    EXPECT_EQ(d.kind, RecordedCall::Kind::DrawInstanced);
    EXPECT_EQ(d.mesh, "quad");
    EXPECT_EQ(d.material, "grass");
    ASSERT_EQ(d.instances.size(), 3u);
    // Lua's m[3] is instance 2 here, and column 3 of a glm matrix holds the translation, hence x =
    // 3.
    EXPECT_FLOAT_EQ(d.instances[2][3].x, 3.f);
    ASSERT_TRUE(d.properties.count("_Wind"));
    EXPECT_FLOAT_EQ(std::get<float>(d.properties.at("_Wind")), 0.5f);

    lua->DoString(R"(cam:RemoveCommandBuffer(Engine.Rendering.CameraEvent.BeforeSkybox, list))", "remove");
    // Without clearing, the first frame's draw would still be in the record and the check for no
    // draws would fail.
    device.ClearCalls();
    Step();
    EXPECT_TRUE(device.Draws().empty());
}

TEST_F(RenderingLuaTest, IndirectDrawReadsItsCountFromTheArgumentBuffer) {
    // The buffer is one element of 20 bytes, room for five 4-byte counts. The first, 6, is the
    // quad's index count and the second, 250, is the instance count the draw must report. The draw
    // call itself passes no count.
    lua->DoString(R"(
        local args = Engine.GraphicsBuffer(Engine.GraphicsBuffer.Target.IndirectArguments, 1, 20)
        args:SetCounts({ 6, 250, 0, 0, 0 }, 0)
        local list = Engine.Rendering.CommandBuffer()
        list:DrawMeshInstancedIndirect(quad, 0, mat, 0, args, 0)
        cam:AddCommandBuffer(Engine.Rendering.CameraEvent.AfterEverything, list)
    )", "test");
    Step();
    const auto& d = OnlyDraw();
    EXPECT_EQ(d.kind, RecordedCall::Kind::DrawIndirect);
    EXPECT_EQ(d.instanceCount, 250);
}

TEST_F(RenderingLuaTest, GlobalsKeywordsAndTemporaryTexturesFromScripts) {
    // Width and height are packed into one number: 64 * 1000 + 32 = 64032. The texture is released
    // before the same size is asked for again, so the second request must return the first
    // texture, and the count checked below is 1.
    lua->DoString(R"(
        Engine.Shader.SetGlobalFloat("_WindStrength", 2)
        Engine.Shader.EnableKeyword("KZ9_UNLIT")
        local rt = Engine.RenderTexture.GetTemporary(64, 32, 16)
        size = rt.width * 1000 + rt.height
        depth = rt.depth
        Engine.RenderTexture.ReleaseTemporary(rt)
        again = Engine.RenderTexture.GetTemporary(64, 32, 16) == rt
        list = Engine.Rendering.CommandBuffer()
        list:DrawMesh(quad, Engine.Matrix4x4.identity, mat)
        cam:AddCommandBuffer(Engine.Rendering.CameraEvent.AfterEverything, list)
    )", "test");
    EXPECT_TRUE(Shader::IsKeywordEnabled("KZ9_UNLIT"));
    EXPECT_EQ(RenderTexture::temporaryCount(), 1);
    lua->DoString("assert(size == 64032 and depth == 16 and again, 'pool')", "check");
    Step();
    const auto& d = OnlyDraw();
    EXPECT_EQ(d.keywords, std::vector<std::string>{"KZ9_UNLIT"});
    ASSERT_TRUE(d.properties.count("_WindStrength"));
    EXPECT_FLOAT_EQ(std::get<float>(d.properties.at("_WindStrength")), 2.f);
}

TEST_F(RenderingLuaTest, VisibilityGroupCallsTheScriptWithEachChange) {
    // Each change is written as index, visible now, visible before, so "0+-" means sphere 0 came
    // into view. Indices count from 0, unlike Lua tables. The callback looks up the global changes
    // on each call, so assigning a new table later restarts the log.
    lua->DoString(R"(
        changes = {}
        group = Engine.CullingGroup()
        group.targetCamera = cam
        group:SetBoundingSpheres({ Engine.Vector4(0, 0, 0, 0.2), Engine.Vector4(9, 0, 0, 0.2) })
        group.onStateChanged = function(e)
            changes[#changes + 1] = e.index .. (e.isVisible and "+" or "-") .. (e.wasVisible and "+" or "-")
        end
    )", "test");
    // Only sphere 0, at the origin, is reported. Sphere 1, at x = 9, starts out of view and stays
    // there, which is no change.
    Step();
    lua->DoString(R"(
        assert(table.concat(changes, " ") == "0+-", table.concat(changes, " "))
        changes = {}
        cam.transform.position = Engine.Vector3(9, 0, -10)
    )", "move");
    // With the camera at x = 9 the two spheres swap, and both changes arrive in index order.
    Step();
    lua->DoString(R"(
        assert(table.concat(changes, " ") == "0-+ 1+-", table.concat(changes, " "))
        assert(group:IsVisible(1) and not group:IsVisible(0))
        group:Dispose()
    )", "check");
}

TEST_F(RenderingLuaTest, MeshRendererAndLightAddedFromAScript) {
    lua->DoString(R"(
        local go = Engine.GameObject("lit")
        go:AddComponent(Engine.MeshFilter).sharedMesh = quad
        local r = go:AddComponent(Engine.MeshRenderer)
        r.sharedMaterial = mat
        r.lightmapIndex = 3
        local sun = Engine.GameObject("sun"):AddComponent(Engine.Light)
        sun.intensity = 0.5
        sun.color = Engine.Color(1, 0, 0, 1)
        renderer = r
    )", "test");
    Step();
    const auto& d = OnlyDraw();
    EXPECT_EQ(d.material, "grass");
    ASSERT_TRUE(d.properties.count("kz9_LightColor"));
    // The colour is multiplied by the intensity, alpha included: (1, 0, 0, 1) * 0.5 = (0.5, 0, 0,
    // 0.5). These values are exact in binary, so plain equality works.
    EXPECT_EQ(std::get<glm::vec4>(d.properties.at("kz9_LightColor")), glm::vec4(0.5f, 0, 0, 0.5f));
    lua->DoString("assert(renderer.isVisible and renderer.lightmapIndex == 3)", "check");
}

}  // namespace
}  // namespace kz9::test
