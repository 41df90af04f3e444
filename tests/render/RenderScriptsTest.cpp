// The mirror, weather and fog holders as the scripts drive them: the mirror's manager builds a list
// per rendering camera from its before-render function, and the holders' fields and operations are
// reachable by their names.
#include <gtest/gtest.h>

#include "engine/assets/Asset.h"
#include "engine/device/Device.h"
#include "engine/graphics/Camera.h"
#include "engine/graphics/Material.h"
#include "engine/graphics/Mesh.h"
#include "engine/graphics/RenderStep.h"
#include "engine/graphics/RenderTexture.h"
#include "engine/graphics/Renderer.h"
#include "engine/graphics/Shader.h"
#include "engine/graphics/recording/RecordingDevice.h"
#include "engine/lua/LuaCall.h"
#include "render/mirror/MirrorReflection.h"
#include "render/weather/ProceduralFog.h"
#include "render/weather/WeatherSystem.h"
#include "scripting/MainLua.h"
#include "support/EngineTest.h"

namespace kz9 {
namespace {

using namespace engine;

// Gives each test a recording device, a script host started from inline Lua, and perspective
// cameras aimed at the origin.
class RenderScriptsTest : public test::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        GraphicsDevice::SetCurrent(&device);
        RenderStep::SubmitEveryFrame();
    }
    void TearDown() override {
        // The device is a member of this fixture, so the current pointer is cleared before the
        // member is destroyed.
        GraphicsDevice::SetCurrent(nullptr);
        EngineTest::TearDown();
    }
    // The text is stored under the first script's name before the component is added, so it is in
    // place whenever the host loads it. Its global functions are then called through GetEnv.
    std::shared_ptr<MainLua> StartHost(const std::string& first) {
        MainLua::LuaDic["First.FirstLua"] =
            std::make_shared<TextAsset>("First.FirstLua", Bytes(first.begin(), first.end()));
        return GameObject::Create("Main")->AddComponent<MainLua>();
    }
    std::shared_ptr<Camera> LookingCamera(glm::vec3 at, const std::string& name) {
        auto go = GameObject::Create(name);
        go->transform().set_position(at);
        // The position must be set first, because the direction to the origin depends on it.
        go->transform().LookAt({0, 0, 0});
        auto cam = go->AddComponent<Camera>();
        cam->orthographic = false;
        return cam;
    }
    RecordingDevice device;
};

TEST_F(RenderScriptsTest, MirrorManagerRecordsAListForEachRenderingCamera) {
    // OnEnable asks for an oversized texture, and OnWillRenderObject counts its calls while adding
    // a list for the current camera. Planes wraps its call in pcall, so a refusal comes back as
    // text instead of failing the call from C++.
    auto host = StartHost(R"(
        seen = 0
        function Seen() return seen end
        MirrorReflectionMgr = {
            OnEnable = function(m) m.TextureSize = 99999 end,
            OnWillRenderObject = function(m)
                seen = seen + 1
                m:AddCommandBuffer(Engine.Camera.current)
            end,
        }
        function Build(m, r)
            m.Renderers:Add(r)
            m:UpdateCommandCache()
        end
        function Planes(m, cam, n)
            local cmd = Engine.Rendering.CommandBuffer()
            local ok, err = pcall(function() m:GetModifiedMatrix(cam, LuaCallHostUtil.GetPlaneArray(n), cmd) end)
            return ok and tostring(cmd.commandCount) or err
        end
        function Teardown(m) m:RemoveCommandBuffers() end
    )");
    auto cube = GameObject::Create("Cube");
    cube->transform().set_position({0, 1, 0});
    cube->AddComponent<MeshFilter>()->sharedMesh = Mesh::Cube();
    auto cubeRenderer = cube->AddComponent<MeshRenderer>();
    cubeRenderer->set_sharedMaterial(std::make_shared<Material>("KZ9/Scene/Standard"));
    auto water = GameObject::Create("Water");
    water->AddComponent<MeshFilter>()->sharedMesh = Mesh::Quad(6);
    water->AddComponent<MeshRenderer>()->set_sharedMaterial(std::make_shared<Material>("KZ9/Scene/Water"));
    water->transform().set_eulerAngles({0, 0, 0});
    auto mirror = water->AddComponent<MirrorReflection>();
    host->GetEnv()->GetFunction("Build").Call(mirror.get(), std::static_pointer_cast<Renderer>(cubeRenderer));
    auto a = LookingCamera({0, 3, -5}, "a");
    auto b = LookingCamera({2, 3, -5}, "b");
    StepFrames(2);
    // Two frames times two cameras gives 4 calls.
    EXPECT_EQ(host->GetEnv()->GetFunction("Seen").Call<int>(), 4);
    // Each camera was visited twice but holds one buffer, so repeated AddCommandBuffer calls do
    // not pile up.
    ASSERT_EQ(a->commandBufferCount(), 1);
    ASSERT_EQ(b->commandBufferCount(), 1);
    // The lists must differ, since a reflection depends on the position of the camera that sees
    // it.
    EXPECT_NE(mirror->ListOf(*a), mirror->ListOf(*b));
    // The script's 99999 is cut to 4096, and the texture is made at the reduced size.
    EXPECT_EQ(mirror->TextureSize, 4096);
    EXPECT_EQ(mirror->reflectionTexture()->width(), 4096);

    // Six planes are accepted and leave one command in the buffer; five are refused with a message
    // that names the needed count.
    EXPECT_EQ(host->GetEnv()->GetFunction("Planes").Call<std::string>(mirror.get(), a.get(), 6), "1");
    const std::string refused = host->GetEnv()->GetFunction("Planes").Call<std::string>(mirror.get(), a.get(), 5);
    EXPECT_NE(refused.find("6 planes"), std::string::npos) << refused;

    host->GetEnv()->GetFunction("Teardown").Call(mirror.get());
    // Neither count can be negative, so a sum of 0 means that both cameras were cleared.
    EXPECT_EQ(a->commandBufferCount() + b->commandBufferCount(), 0);
}

TEST_F(RenderScriptsTest, WeatherAndFogHoldersAreReachableByTheirNames) {
    // Presets relies on mWeathers starting with one entry, and indexes it from 0 as in C++, not
    // from 1 as in Lua tables. Area calls OnValidate itself after setting both radii.
    auto host = StartHost(R"(
        function Presets(ws)
            local w = ws.mWeathers[0]
            w.name = 'rain'
            w.bRain = true
            local copy = WeatherModel()
            copy.name = 'sun'
            ws.mWeathers:Add(copy)
            return ws.mWeathers.Count .. ' ' .. ws.mWeathers[0].name .. ' ' .. ws.mWeathers[1].name .. ' ' .. ws.rippleSpeed
        end
        function Fog(fog)
            fog.Hue = Engine.Color(0.5, 0.25, 0, 1)
            fog.ViewFogDistance = 80
            fog:ApplyToShaders()
        end
        function Area(go)
            local a = go:AddComponent(FogArea)
            a.StartRadius = 30
            a.EndRadius = 20
            a:OnValidate()
            return a.StartRadius
        end
    )");
    auto ws = GameObject::Create("Weather")->AddComponent<WeatherSystem>();
    // The text joins the count, both names and rippleSpeed. The count of 2 is the initial entry
    // plus the added one, and the speed prints as 20.0 because it is a float.
    EXPECT_EQ(host->GetEnv()->GetFunction("Presets").Call<std::string>(ws.get()), "2 rain sun 20.0");
    // Presets are values: the one added is a copy, the first was changed in place.
    EXPECT_TRUE(ws->mWeathers[0].bRain);
    auto fog = GameObject::Create("Fog")->AddComponent<ProceduralFog>();
    host->GetEnv()->GetFunction("Fog").Call(fog.get());
    // The third component is the ViewFogDistance of 80 set by the script; the script leaves the
    // settings behind the others alone.
    EXPECT_EQ(*Shader::Globals().Get<glm::vec4>(PropertyToID("kz9_ViewFog")), glm::vec4(5, 0, 80, 0));
    // Hue reaches the shader global unchanged, which shows that ApplyToShaders used the values
    // assigned from Lua.
    EXPECT_EQ(*Shader::Globals().Get<glm::vec4>(PropertyToID("kz9_FogColor")), glm::vec4(0.5f, 0.25f, 0, 1));
    EXPECT_TRUE(Shader::IsKeywordEnabled("KZ9_FOG"));
    // A start radius of 30 beyond the end radius of 20 is pulled down to 20 by OnValidate.
    EXPECT_EQ(host->GetEnv()->GetFunction("Area").Call<float>(GameObject::Create("Area")), 20.f);
}

}  // namespace
}  // namespace kz9
