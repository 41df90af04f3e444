// The mirror drawn on the OpenGL ES device: what lands in the reflection texture and on the water.
// Skipped where no headless ES 3.2 context can be made. KZ9_TEST_PICTURES=DIR keeps the pictures.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "engine/graphics/RenderTexture.h"
#include "engine/graphics/Texture.h"
#include "engine/graphics/gles/GlesDevice.h"
#include "render/mirror/MirrorFixture.h"

namespace kz9::test {
namespace {

using namespace engine;

class MirrorPixelTest : public MirrorFixture {
protected:
    static void SetUpTestSuite() {
        try {
            gl = GlesDevice::CreateHeadless().release();
        } catch (const std::exception& e) {
            skipWhy = e.what();
        }
    }
    static void TearDownTestSuite() {
        delete gl;
        gl = nullptr;
    }
    void SetUp() override {
        MirrorFixture::SetUp();
        if (!gl) GTEST_SKIP() << "no OpenGL ES device: " << skipWhy;
        GraphicsDevice::SetCurrent(gl);
        RenderStep::SubmitEveryFrame();
    }
    std::shared_ptr<Texture2D> Read(const RenderTexture* from) {
        auto t = std::make_shared<Texture2D>(1, 1);
        EXPECT_TRUE(gl->ReadPixels(from, *t));
        return t;
    }
    static void Keep(const Texture2D& t, const std::string& name) {
        const char* dir = std::getenv("KZ9_TEST_PICTURES");
        if (!dir) return;
        std::filesystem::create_directories(dir);
        std::ofstream(std::filesystem::path(dir) / (name + ".png"), std::ios::binary) << t.EncodeToPNG();
    }
    // Pixels of `t` close to colour `c` (within 40 per channel, alpha ignored).
    static int Count(const Texture2D& t, Color32 c) {
        int n = 0;
        for (int y = 0; y < t.height(); ++y)
            for (int x = 0; x < t.width(); ++x) {
                const Color32 p = t.GetPixel(x, y);
                if (std::abs(p.r - c.r) < 40 && std::abs(p.g - c.g) < 40 && std::abs(p.b - c.b) < 40 && p.a > 0) ++n;
            }
        return n;
    }
    // Where a world point lands in a texture drawn with `viewProjection`.
    static glm::ivec2 Texel(const glm::mat4& viewProjection, glm::vec3 world, int size) {
        const glm::vec4 c = viewProjection * glm::vec4(world, 1);
        const glm::vec2 uv = glm::vec2(c) / c.w * 0.5f + 0.5f;
        return {static_cast<int>(uv.x * static_cast<float>(size)), static_cast<int>(uv.y * static_cast<float>(size))};
    }
    // A mirror at the origin reflecting `reflected`, seen by `cam`, its lists built the way the
    // scripts do before each frame->
    std::shared_ptr<MirrorReflection> Mirror(std::vector<std::shared_ptr<Renderer>> reflected) {
        auto mirror = MakeMirror({0, 0, 0}, 6.f);
        mirror->TextureSize = 128;
        mirror->Renderers = std::move(reflected);
        mirror->UpdateCommandCache();
        return mirror;
    }

    static GlesDevice* gl;
    static std::string skipWhy;
};
GlesDevice* MirrorPixelTest::gl = nullptr;
std::string MirrorPixelTest::skipWhy;

TEST_F(MirrorPixelTest, ObjectAboveAppearsMirroredAndNothingBelowThePlane) {
    auto cam = LookingCamera({0, 2.5f, -5}, {0, 0, 0});
    auto above = MakeObject("Above", Mesh::Cube(), Unlit(Color::red()), {0, 0.8f, 0}, {1, 1, 1});
    // Below the surface, and where the mirrored view would see it if the near plane were not the mirror.
    auto below = MakeObject("Below", Mesh::Cube(), Unlit(Color::green()), {0, -1.2f, -1.5f}, {0.8f, 0.8f, 0.8f});
    auto mirror = Mirror({above->GetComponent<Renderer>(), below->GetComponent<Renderer>()});
    mirror->AddCommandBuffer(*cam);
    Step();
    ASSERT_NE(mirror->reflectionTexture(), nullptr);
    const auto refl = Read(mirror->reflectionTexture().get());
    Keep(*refl, "mirror-reflection");
    Keep(*Read(nullptr), "mirror-frame");
    ASSERT_EQ(refl->width(), 128);

    const glm::mat4 mirroredVP = ComputeMirroredView(*cam, {0, 0, 0}, {0, 1, 0}).projection *
                                 ComputeMirroredView(*cam, {0, 0, 0}, {0, 1, 0}).view;
    // The cube's centre mirrored to (0, -0.8, 0), as the camera would see it: red there.
    const glm::ivec2 at = Texel(cam->projectionMatrix() * cam->worldToCameraMatrix(), {0, -0.8f, 0}, 128);
    const glm::ivec2 viaMirror = Texel(mirroredVP, {0, 0.8f, 0}, 128);
    EXPECT_LE(std::abs(at.x - viaMirror.x) + std::abs(at.y - viaMirror.y), 1);
    const Color32 hit = refl->GetPixel(at.x, at.y);
    EXPECT_GT(hit.r, 200);
    EXPECT_LT(hit.g, 40);
    EXPECT_EQ(hit.a, 255);
    // Not where the cube itself stands (the reflection is upside down, below the surface on screen).
    const glm::ivec2 direct = Texel(cam->projectionMatrix() * cam->worldToCameraMatrix(), {0, 1.6f, 0}, 128);
    EXPECT_LT(refl->GetPixel(direct.x, direct.y).r, 40);
    EXPECT_GT(Count(*refl, {255, 0, 0, 255}), 100);
    EXPECT_EQ(Count(*refl, {0, 255, 0, 255}), 0) << "the object below the mirror is cut by the near plane";
    // Empty texels stay transparent black.
    EXPECT_EQ(refl->GetPixel(0, 127).a, 0);

    // The water shows the reflection where the mirrored cube lies in the frame, its own colour elsewhere.
    const auto frame = Read(nullptr);
    const Color32 onWater = frame->GetPixel(at.x, at.y);
    EXPECT_GT(onWater.r, 150);
    const glm::ivec2 plainWater = Texel(cam->projectionMatrix() * cam->worldToCameraMatrix(), {2.2f, 0, -1.5f}, 128);
    const Color32 water = frame->GetPixel(plainWater.x, plainWater.y);
    EXPECT_NEAR(water.r, 26, 6);
    EXPECT_NEAR(water.b, 89, 6);
}

TEST_F(MirrorPixelTest, OnlyTheListedRenderersAreReflected) {
    auto cam = LookingCamera({0, 2.5f, -5}, {0, 0, 0});
    auto listed = MakeObject("Listed", Mesh::Cube(), Unlit(Color::red()), {-1.2f, 0.8f, 0});
    auto unlisted = MakeObject("Unlisted", Mesh::Cube(), Unlit(Color::blue()), {1.2f, 0.8f, 0});
    auto mirror = Mirror({listed->GetComponent<Renderer>()});
    mirror->AddCommandBuffer(*cam);
    Step();
    const auto refl = Read(mirror->reflectionTexture().get());
    Keep(*refl, "mirror-listed-only");
    EXPECT_GT(Count(*refl, {255, 0, 0, 255}), 50);
    EXPECT_EQ(Count(*refl, {0, 0, 255, 255}), 0);
    // Both are on the frame itself.
    const auto frame = Read(nullptr);
    EXPECT_GT(Count(*frame, {0, 0, 255, 255}), 50);
}

TEST_F(MirrorPixelTest, TwoCamerasEachSeeTheirOwnReflection) {
    auto left = LookingCamera({-3, 2.5f, -4}, {0, 0, 0}, "left");
    auto right = LookingCamera({3, 2.5f, -4}, {0, 0, 0}, "right");
    left->targetTexture = std::make_shared<RenderTexture>(128, 128, 24);
    right->targetTexture = std::make_shared<RenderTexture>(128, 128, 24);
    right->depth = 1;
    auto red = MakeObject("Red", Mesh::Cube(), Unlit(Color::red()), {0, 0.8f, 0});
    auto mirror = Mirror({red->GetComponent<Renderer>()});
    mirror->AddCommandBuffer(*left);
    mirror->AddCommandBuffer(*right);
    Step();
    for (auto cam : {left, right}) {
        const auto seen = Read(cam->targetTexture.get());
        Keep(*seen, "mirror-camera-" + cam->gameObject().name());
        const glm::ivec2 at = Texel(cam->projectionMatrix() * cam->worldToCameraMatrix(), {0, -0.8f, 0}, 128);
        EXPECT_GT(seen->GetPixel(at.x, at.y).r, 150) << cam->gameObject().name();
        EXPECT_LT(seen->GetPixel(at.x, at.y).g, 60) << cam->gameObject().name();
    }
}

TEST_F(MirrorPixelTest, TeardownReleasesTheTextureAndTheLists) {
    auto cam = LookingCamera({0, 2.5f, -5}, {0, 0, 0});
    auto red = MakeObject("Red", Mesh::Cube(), Unlit(Color::red()), {0, 0.8f, 0});
    Step();
    const int targetsBefore = gl->LiveCount(GpuKind::RenderTexture);
    auto mirror = Mirror({red->GetComponent<Renderer>()});
    mirror->AddCommandBuffer(*cam);
    Step();
    EXPECT_EQ(gl->LiveCount(GpuKind::RenderTexture), targetsBefore + 1);
    std::weak_ptr<CommandBuffer> list = mirror->ListOf(*cam);
    mirror->RemoveCommandBuffers();
    EXPECT_EQ(cam->commandBufferCount(), 0);
    EXPECT_TRUE(list.expired());
    for (int i = 0; i < 5; ++i) Step();  // the pool frees what nobody took again
    EXPECT_EQ(RenderTexture::pooledCount(), 0);
    EXPECT_EQ(gl->LiveCount(GpuKind::RenderTexture), targetsBefore);
    const auto frame = Read(nullptr);
    const glm::ivec2 at = Texel(cam->projectionMatrix() * cam->worldToCameraMatrix(), {0, -0.8f, 0}, 128);
    EXPECT_LT(frame->GetPixel(at.x, at.y).r, 30) << "black on the water";
}

}  // namespace
}  // namespace kz9::test
