// VolumeLight: the cone mesh, the noise volume loader and its checks, the per-camera lists, and the
// cached before-render call into the scripts.
#include <gtest/gtest.h>

#include <cmath>

#include "base/CommonVar.h"
#include "engine/assets/Asset.h"
#include "engine/console/Console.h"
#include "engine/graphics/Camera.h"
#include "engine/graphics/CommandBuffer.h"
#include "engine/graphics/GraphicsDevice.h"
#include "engine/graphics/Material.h"
#include "engine/graphics/Mesh.h"
#include "engine/graphics/RenderStep.h"
#include "engine/graphics/Renderer.h"
#include "engine/graphics/Texture.h"
#include "engine/graphics/recording/RecordingDevice.h"
#include "engine/lua/LuaCall.h"
#include "engine/lua/LuaState.h"
#include "render/volume/PackagedBytes.h"
#include "render/volume/VolumeLight.h"
#include "scripting/MainLua.h"
#include "support/EngineTest.h"

namespace kz9 {
namespace {

// Drives VolumeLight by hand: a test sets fields, calls the mesh, noise, validation or command
// buffer step itself and inspects what the component and its game object then hold. The lifetime
// test also renders a frame, so that the noise texture reaches a device that can count it. A
// second fixture hosts a small Lua script and counts the before-render calls that arrive there.
// Packaged bytes, the console, the current graphics device and the quit flag are process-wide, so
// the order of steps inside a test matters.
class VolumeLightTest : public test::EngineTest {
protected:
    // The object is inactive while the fields are written, so activation already finds the wanted
    // length and angle instead of the defaults.
    std::shared_ptr<VolumeLight> Make(float length = 1, int angle = 20) {
        auto go = engine::GameObject::Create("Shaft");
        go->SetActive(false);
        auto v = go->AddComponent<VolumeLight>();
        v->Length = length;
        v->Angle = angle;
        go->SetActive(true);
        return v;
    }
    static bool ErrorSaid(const std::string& text) {
        for (auto& l : engine::Console::Lines(engine::LogChannel::Error))
            if (l.text == text) return true;
        return false;
    }
};

TEST_F(VolumeLightTest, TheConeHas20VerticesAnd36TrianglesOnItsRing) {
    struct Case {
        float length;
        int angle;
        float radius;
    };
    // The expected radius is tan(angle) * length, with pi / 180 written as 0.017453292: 45 degrees
    // at length 2 gives 2. Angles 90 and 400 are expected to give the radius of 89 degrees, about
    // 57.29, because the tangent has no finite value at 90.
    for (const Case& c : {Case{2, 45, 2}, Case{1, 0, 0}, Case{3, 20, std::tan(20 * 0.017453292f) * 3},
                         Case{1, 90, std::tan(89 * 0.017453292f)}, Case{1, 400, std::tan(89 * 0.017453292f)}}) {
        SCOPED_TRACE(c.angle);
        auto v = Make(c.length, c.angle);
        v->CreateMesh();
        auto mesh = v->gameObject().GetComponent<engine::MeshFilter>()->sharedMesh;
        ASSERT_TRUE(mesh);
        // One apex, one base centre and 18 ring vertices make 20. Each ring step adds a side and a
        // base triangle, so 18 * 2 * 3 gives the 108 indices. This is an ASSERT because the code
        // below reads up to index 19.
        ASSERT_EQ(mesh->vertexCount(), 20);
        EXPECT_EQ(mesh->indices().size(), 108u);
        const auto& p = mesh->vertices();
        EXPECT_EQ(p[0], glm::vec3(0));
        EXPECT_EQ(p[1], glm::vec3(0, 0, c.length));
        for (int j = 0; j < 18; ++j) {
            const glm::vec3 r = p[static_cast<std::size_t>(2 + j)] - p[1];
            EXPECT_TRUE(std::isfinite(r.x) && std::isfinite(r.y));
            EXPECT_NEAR(glm::length(r), c.radius, 1e-3f * std::max(1.f, c.radius));
            EXPECT_NEAR(r.z, 0, 1e-5);
        }
        // Ring vertex 2 is straight up; each next one 20 degrees on about the forward axis.
        EXPECT_NEAR(p[2].y, c.radius, 1e-3f * std::max(1.f, c.radius));
        // At radius 0 the ring vertices coincide with the base centre and have no direction to
        // measure.
        if (c.radius > 0) {
            // Ring vertex 3 leans towards negative x, hence the sign: atan2(-x, y) is 0 straight
            // up and reaches 360 / 18 = 20 degrees after one step.
            EXPECT_NEAR(std::atan2(-p[3].x, p[3].y), 20 * 0.017453292f, 1e-4);
        }
        // Triangle 0 is the side (0, e, i) of ring vertex 2, triangle 1 its base (i, e, 1); the last
        // pair closes the ring on vertex 2.
        const auto& idx = mesh->indices();
        EXPECT_EQ(std::vector<std::uint32_t>(idx.begin(), idx.begin() + 6), (std::vector<std::uint32_t>{0, 3, 2, 2, 3, 1}));
        EXPECT_EQ(std::vector<std::uint32_t>(idx.end() - 6, idx.end()), (std::vector<std::uint32_t>{0, 2, 19, 19, 2, 1}));
        // Built again, the holder's mesh is reused.
        v->CreateMesh();
        // Compares pointers, not contents; the vertex count below shows that the second build did
        // not append to the first.
        EXPECT_EQ(v->gameObject().GetComponent<engine::MeshFilter>()->sharedMesh, mesh);
        EXPECT_EQ(mesh->vertexCount(), 20);
        engine::DestroyImmediate(v->gameObjectPtr());
    }
}

TEST_F(VolumeLightTest, ValidationRaisesLengthAndKeepsTheAngleBelow90) {
    auto go = engine::GameObject::Create("Shaft");
    go->SetActive(false);
    auto v = go->AddComponent<VolumeLight>();
    v->Length = 0.5f;
    v->Angle = 120;
    v->OnValidate();
    EXPECT_EQ(v->Length, 1.f);
    EXPECT_EQ(v->Angle, VolumeLight::kMaxAngle);
    // rfind from position 0 can only match at the start, so this tests a prefix. It pins the field
    // order as well as the corrected values.
    EXPECT_EQ(v->CsData.rfind("return {Length=1,Angle=89,LightColor=Color(1,1,1,1),", 0), 0u) << v->CsData;
    EXPECT_EQ(v->CsData.find("Others"), std::string::npos);
}

TEST_F(VolumeLightTest, TheNoiseVolumeIsLoadedOnceWhenEnabledAndCheckedForItsSize) {
    auto v = Make();
    v->LoadIfNeeded();
    EXPECT_FALSE(v->noiseTexture());  // noise off: nothing loaded
    v->NoiseEnable = true;
    v->LoadIfNeeded();
    auto tex = v->noiseTexture();
    ASSERT_TRUE(tex);
    EXPECT_EQ(tex->width(), 64);
    EXPECT_EQ(tex->depth(), 64);
    EXPECT_EQ(tex->format(), engine::Texture3D::Format::Alpha8);
    EXPECT_EQ(tex->data(), *FindPackagedBytes(VolumeLight::kNoiseResource));
    v->LoadIfNeeded();
    EXPECT_EQ(v->noiseTexture(), tex);
    // The built-in volume is noise: many levels, not a constant.
    std::vector<int> seen(256, 0);
    for (auto b : tex->data()) seen[b] = 1;
    EXPECT_GT(std::count(seen.begin(), seen.end(), 1), 64);

    // A missing resource and one of the wrong size: said, no texture, tried again next time.
    RemovePackagedBytes(VolumeLight::kNoiseResource);
    auto w = Make();
    w->NoiseEnable = true;
    w->LoadIfNeeded();
    EXPECT_FALSE(w->noiseTexture());
    EXPECT_TRUE(ErrorSaid("Fail to open Noise 3D Data"));
    // One byte short of 64 * 64 * 64 = 262144, the closest miss a size check has to catch.
    SetPackagedBytes(VolumeLight::kNoiseResource, std::vector<std::uint8_t>(262143, 7));
    w->LoadIfNeeded();
    EXPECT_FALSE(w->noiseTexture());
    EXPECT_TRUE(ErrorSaid("Noise 3D Data file has not the proper size 64x64x64"));
    SetPackagedBytes(VolumeLight::kNoiseResource, std::vector<std::uint8_t>(262144, 7));
    w->LoadIfNeeded();
    ASSERT_TRUE(w->noiseTexture());
    EXPECT_EQ(w->noiseTexture()->data()[262143], 7);
}

TEST_F(VolumeLightTest, TheVolumeSizeIsCheckedIn64Bits) {
    std::vector<std::uint8_t> eight(8, 1);
    struct Case {
        int size;
        std::size_t bytes;
        bool made;
    };
    // 1626^3 overflows 32 bits, 2^22 cubed overflows 64; 0 and negatives make no texture.
    for (const Case& c : {Case{2, 8, true}, Case{1626, 8, false}, Case{2097152 * 2, 8, false}, Case{0, 0, false},
                         Case{-2, 8, false}, Case{1, 1, true}}) {
        SCOPED_TRACE(c.size);
        std::vector<std::uint8_t> bytes(c.bytes, 9);
        auto tex = VolumeLight::LoadTexture3D(&bytes, c.size);
        // In these cases a texture is expected only where the byte count equals size cubed. 2^22
        // cubed is 2^66, which wraps to 0 in 64 bits, so a plain product cannot be relied on; -2
        // cubed is -8, so the sign matters as well.
        EXPECT_EQ(static_cast<bool>(tex), c.made);
        if (tex) {
            EXPECT_EQ(tex->data(), bytes);
        }
    }
    EXPECT_FALSE(VolumeLight::LoadTexture3D(nullptr, 64));
}

TEST_F(VolumeLightTest, TheNoiseTextureGoesWithTheComponent) {
    engine::RecordingDevice device;
    engine::GraphicsDevice::SetCurrent(&device);
    engine::RenderStep::SubmitEveryFrame();
    auto camGo = engine::GameObject::Create("Camera");
    camGo->transform().set_position({0, 0, -5});
    auto cam = camGo->AddComponent<engine::Camera>();
    auto v = Make();
    v->NoiseEnable = true;
    v->LoadIfNeeded();
    v->CreateMesh();
    auto mat = std::make_shared<engine::Material>("KZ9/Scene/VolumeLight");
    mat->SetTexture("_NoiseTex", v->noiseTexture());
    v->gameObject().AddComponent<engine::MeshRenderer>()->set_sharedMaterial(mat);
    StepFrames(1);
    EXPECT_EQ(device.LiveCount(engine::GpuKind::Texture3D), 1);
    // The material refers to the texture too. Both the local handle and the renderer's are dropped
    // first, so that the component's own release is what brings the count to 0.
    mat.reset();
    v->gameObject().GetComponent<engine::MeshRenderer>()->set_sharedMaterial(nullptr);
    engine::DestroyImmediate(v->gameObjectPtr());
    EXPECT_EQ(device.LiveCount(engine::GpuKind::Texture3D), 0);
    EXPECT_FALSE(v->noiseTexture());
    // The device is a local variable; it must stop being current before it goes out of scope.
    engine::GraphicsDevice::SetCurrent(nullptr);
}

TEST_F(VolumeLightTest, RemoveCommandBuffersDetachesEveryCameraStillThere) {
    auto a = engine::GameObject::Create("A")->AddComponent<engine::Camera>();
    auto bGo = engine::GameObject::Create("B");
    auto b = bGo->AddComponent<engine::Camera>();
    auto v = Make();
    auto l0 = std::make_shared<engine::CommandBuffer>(), l1 = std::make_shared<engine::CommandBuffer>();
    v->AddCommandBuffers(a, l0, l1);
    v->AddCommandBuffers(b, std::make_shared<engine::CommandBuffer>(), std::make_shared<engine::CommandBuffer>());
    EXPECT_EQ(a->GetCommandBuffers(engine::CameraEvent::BeforeImageEffects).size(), 2u);
    EXPECT_TRUE(v->HasCommandBuffers(a));
    engine::DestroyImmediate(bGo);  // skipped when detaching
    v->RemoveCommandBuffers();
    EXPECT_EQ(a->commandBufferCount(), 0);
    // The entry of the destroyed camera is dropped as well, not just passed over.
    EXPECT_EQ(v->commandBufferCameras(), 0);
    EXPECT_FALSE(v->HasCommandBuffers(a));
}

// The before-render call of every script-driven component, through the cached function.
class CachedBeforeRenderTest : public test::EngineTest {
protected:
    void SetUp() override {
        test::EngineTest::SetUp();
        StartHost("Lua");
        ASSERT_TRUE(host->GetEnv());
        shaft = engine::GameObject::Create("Shaft")->AddComponent<VolumeLight>();
    }
    // The script is registered before MainLua is added, so it is in place when the host starts. A
    // second call replaces the hostGo and host members.
    void StartHost(const std::string& name) {
        MainLua::LuaDic["First.FirstLua"] = std::make_shared<engine::TextAsset>(
            "First.FirstLua", engine::Bytes(kScript.begin(), kScript.end()));
        hostGo = engine::GameObject::Create(name);
        host = hostGo->AddComponent<MainLua>();
    }
    int Calls() { return host->GetEnv()->GetFunction("Calls").Call<int>(); }
    // Loading the chunk sets calls to 0, so each new Lua state counts from the beginning.
    static inline const std::string kScript =
        "calls = 0\nVolumeLightMgr = { OnWillRenderObject = function(c) calls = calls + 1 end }\n"
        "function Calls() return calls end\n";
    std::shared_ptr<engine::GameObject> hostGo;
    std::shared_ptr<MainLua> host;
    std::shared_ptr<VolumeLight> shaft;
};

TEST_F(CachedBeforeRenderTest, TheCachedCallStopsAtQuit) {
    shaft->OnWillRenderObject();
    shaft->OnWillRenderObject();
    EXPECT_EQ(Calls(), 2);
    CommonVar::IsQuitApp = true;
    shaft->OnWillRenderObject();  // cached, but the app is quitting
    // Reset at once because the flag is static and would otherwise outlive this test.
    CommonVar::IsQuitApp = false;
    EXPECT_EQ(Calls(), 2);
}

TEST_F(CachedBeforeRenderTest, TheCachedCallIsNotMadeOnceTheStateIsGone) {
    // Fills the cache while the state is alive; without this the calls below would have no stale
    // function to avoid.
    shaft->OnWillRenderObject();
    ASSERT_EQ(Calls(), 1);
    host->GetEnv()->Dispose();  // a cached call into it would throw
    EXPECT_NO_THROW(shaft->OnWillRenderObject());
    engine::DestroyImmediate(hostGo);
    EXPECT_NO_THROW(shaft->OnWillRenderObject());  // no host at all
    // A host started again in this process: the function is looked up in its own state.
    CommonVar::IsQuitApp = false;
    StartHost("Lua2");
    shaft->OnWillRenderObject();
    // One, not two: the first host already counted a call, so a 1 here means the call reached the
    // new state, which started from 0.
    EXPECT_EQ(Calls(), 1);
    // An exception that was caught and logged would slip past EXPECT_NO_THROW, so the log is
    // checked too.
    EXPECT_EQ(ConsoleText(engine::LogChannel::Exception), "");
}

}  // namespace
}  // namespace kz9
