// The grass and the light shaft on the OpenGL ES device at 128 x 128: the same field drawn by the
// plain instanced path and by the indirect path from GPU buffers gives the same picture, and the
// shaft adds light inside its cone only. Pictures go to the build folder's pictures/.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/graphics/CommandBuffer.h"
#include "engine/graphics/FrameCapture.h"
#include "engine/graphics/GlesFixture.h"
#include "engine/graphics/Shader.h"
#include "engine/graphics/Texture.h"
#include "engine/graphics/gles/GlesDevice.h"
#include "render/grass/GrassBake.h"
#include "render/grass/WindBlows.h"
#include "render/volume/VolumeLight.h"

namespace kz9::test {
namespace {

using namespace engine;

// A blade of local height 1: a triangle facing the camera, wide at the root.
std::shared_ptr<Mesh> Blade() {
    auto m = std::make_shared<Mesh>();
    m->SetVertices({{-0.15f, 0, 0}, {0.15f, 0, 0}, {0, 1, 0}});
    m->SetNormals({{0, 0, -1}, {0, 0, -1}, {0, 0, -1}});
    m->SetTriangles({0, 2, 1}, 0);
    return m;
}

class GrassPixelTest : public GlesFixture {
protected:
    void Capture(const std::string& name, Texture2D& out) {
        gl->ReadPixels(nullptr, out);
        const auto dir = std::filesystem::path(KZ9_BINARY_DIR) / "pictures";
        std::filesystem::create_directories(dir);
        FrameCapture::WritePng(*gl, nullptr, dir / name);
    }
};

TEST_F(GrassPixelTest, PlainAndIndirectPathsDrawTheSameField) {
    auto cam = MakeCamera({0, 1.f, -2.2f}, false);
    cam->transform().set_localEulerAngles({18, 0, 0});
    cam->backgroundColor = Color(0.1f, 0.1f, 0.3f, 1);
    auto sun = GameObject::Create("sun")->AddComponent<Light>();
    sun->transform().set_localEulerAngles({40, 20, 0});
    // 1500 plants of one pair in one tile (the plain path splits them 1023 + 477) and a second
    // pair in the next tile; w from 0 to 255 darkens some blades.
    GrassDescription d;
    d.tileSize = 3;
    d.origin = {-3, 0};
    for (int i = 0; i < 1500; ++i) {
        PlantInstance p;
        p.position = {-2.9f + 0.002f * static_cast<float>(i % 1450), 0, 0.2f + 0.0015f * static_cast<float>(i)};
        p.rotation = {0, static_cast<float>(i % 40) - 20, 0};
        p.scale = {1, 0.5f + 0.0003f * static_cast<float>(i), 1};
        p.w = i % 256;
        d.instances.push_back(p);
    }
    for (int i = 0; i < 200; ++i) {
        PlantInstance p;
        p.material = 1;
        p.position = {0.2f + 0.014f * static_cast<float>(i), 0, 0.5f + 0.01f * static_cast<float>(i)};
        p.scale = {1.5f, 0.8f, 1};
        d.instances.push_back(p);
    }
    auto grass = GameObject::Create("Grass")->AddComponent<WindBlows>();
    auto lush = std::make_shared<Material>("KZ9/Scene/Grass");
    auto dry = std::make_shared<Material>("KZ9/Scene/Grass");
    dry->SetColor("_Color", Color(0.4f, 0.3f, 0.1f, 1));
    dry->SetColor("_TipColor", Color(0.9f, 0.8f, 0.4f, 1));
    grass->Meshes = {Blade()};
    grass->Materials = {lush, dry};
    grass->SizeX = 6;
    grass->PatchX = 2;
    grass->ViewDistance = 1000;
    grass->TileDatas = BakeGrass(d).blob;
    grass->Init();
    Shader::SetGlobalFloat("_GrassTime", 1.25f);
    Shader::SetGlobalVector("_WindDirection", glm::vec4(1, 0, 0, 0));

    grass->CheckVisible(cam);
    Step();
    grass->CheckVisible(cam);
    Step();
    ASSERT_EQ(grass->commandBuffer()->sizeInCommands(), 3);  // 1023, 477, 200
    Texture2D plain(1, 1);
    Capture("grass-plain.png", plain);

    auto lushBuffer = std::make_shared<Material>(*lush);
    auto dryBuffer = std::make_shared<Material>(*dry);
    lushBuffer->EnableKeyword("KZ9_INSTANCE_BUFFER");
    dryBuffer->EnableKeyword("KZ9_INSTANCE_BUFFER");
    grass->SetIndirectMaterials({lushBuffer, dryBuffer});
    grass->SetIsUseIndirect(true);
    ASSERT_EQ(grass->commandBuffer()->sizeInCommands(), 2);  // one indirect draw per pair
    Step();
    Texture2D indirect(1, 1);
    Capture("grass-indirect.png", indirect);
    EXPECT_GT(gl->LiveCount(GpuKind::Buffer), 3);

    int grassPixels = 0, different = 0;
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x) {
            const Color32 a = plain.GetPixel(x, y), b = indirect.GetPixel(x, y);
            if (std::abs(a.r - b.r) > 1 || std::abs(a.g - b.g) > 1 || std::abs(a.b - b.b) > 1) ++different;
            if (a.g > a.b + 20) ++grassPixels;  // green or straw over the blue background
        }
    EXPECT_EQ(different, 0);
    EXPECT_GT(grassPixels, 128 * 128 / 8);

    // The component's own operations release what the indirect path made.
    const int before = gl->LiveCount(GpuKind::Buffer);
    grass->HideAll();
    EXPECT_EQ(gl->LiveCount(GpuKind::Buffer), before - 4);
}

TEST_F(GrassPixelTest, TheShaftLightsItsConeOnly) {
    auto cam = MakeCamera({0, 0, -6}, false);
    auto go = GameObject::Create("Shaft");
    go->transform().set_localEulerAngles({90, 0, 0});  // the cone's forward points down
    go->transform().set_position({0, 2, 0});
    auto shaft = go->AddComponent<VolumeLight>();
    shaft->Length = 4;
    shaft->Angle = 20;
    shaft->NoiseEnable = true;
    shaft->CreateMesh();
    shaft->LoadIfNeeded();
    auto mat = std::make_shared<Material>("KZ9/Scene/VolumeLight");
    mat->SetFloat("_Length", 4);
    mat->SetFloat("_RingRadius", shaft->RingRadius());
    mat->SetFloat("_NoiseOn", 1);
    mat->SetFloat("_NoiseScale", 0.5f);
    mat->SetFloat("_NoiseIntensity", 0.5f);
    mat->SetTexture("_NoiseTex", shaft->noiseTexture());
    go->AddComponent<MeshRenderer>()->set_sharedMaterial(mat);
    Step();
    Texture2D pic(1, 1);
    Capture("volume-light.png", pic);
    // Near the apex, on the axis: lit; beside the cone: the black background.
    const Color32 apex = pic.GetPixel(64, 80), beside = pic.GetPixel(10, 80), base = pic.GetPixel(64, 8);
    for (auto& l : Console::Lines()) ADD_FAILURE() << l.text;
    EXPECT_GT(apex.r, 40);
    EXPECT_LT(beside.r, 3);
    EXPECT_LT(base.r, apex.r);
    EXPECT_EQ(gl->LiveCount(GpuKind::Texture3D), 1);
    DestroyImmediate(go);
    EXPECT_EQ(gl->LiveCount(GpuKind::Texture3D), 0);
}

}  // namespace
}  // namespace kz9::test
