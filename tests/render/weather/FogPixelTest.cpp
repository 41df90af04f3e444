// The scene shader's fog on the OpenGL ES device: the fog settings reach it and pixels fade with
// distance and height as they say. Skipped where no headless ES 3.2 context can be made.
#include <gtest/gtest.h>

#include <cmath>

#include <glm/geometric.hpp>

#include "engine/graphics/Texture.h"
#include "engine/graphics/gles/GlesDevice.h"
#include "engine/graphics/GlesFixture.h"
#include "render/weather/ProceduralFog.h"

namespace kz9::test {
namespace {

using namespace engine;

class FogPixelTest : public GlesFixture {
protected:
    void SetUp() override {
        GlesFixture::SetUp();
        if (IsSkipped()) return;
        // Black fog over white quads: a pixel's brightness is 1 - the fog amount.
        fog = GameObject::Create("Fog")->AddComponent<ProceduralFog>();
        fog->Hue = Color::black();
        fog->OverallIntensity = 1;
        fog->MaxIntensity = 1;
        fog->ViewFogIntensity = 1;
        fog->ViewFogStartY = 0;
        fog->ViewFogDistance = 100;
        fog->FogIntensity = 0;
        fog->FogStartY = 0;
        fog->FogAtten = 3;
    }
    int Brightness(int x, int y) {
        Texture2D frame(1, 1);
        gl->ReadPixels(nullptr, frame);
        return frame.GetPixel(x, y).r;
    }
    // The fog amount the settings give a point seen from `eye`.
    float Amount(glm::vec3 p, glm::vec3 eye) const {
        const float d = std::clamp(glm::distance(p, eye) / fog->ViewFogDistance, 0.f, 1.f);
        auto below = [&](float y0) { return std::exp(-fog->FogAtten * std::max(p.y - y0, 0.f)); };
        const float k = fog->ViewFogIntensity * d * below(fog->ViewFogStartY) + fog->FogIntensity * d * below(fog->FogStartY);
        return std::min(fog->MaxIntensity, fog->OverallIntensity * (1 - std::exp(-k)));
    }
    static int Px(float world) { return static_cast<int>((world + 1.f) * 64.f); }

    std::shared_ptr<ProceduralFog> fog;
};

TEST_F(FogPixelTest, PixelsFadeWithDistanceAndHeight) {
    const glm::vec3 eye(0, 0, -10);
    MakeCamera(eye)->farClipPlane = 200;
    struct Quad {
        glm::vec3 at;
    };
    // Near, middle and far at the fog's start height; the middle one again higher up.
    const Quad quads[] = {{{-0.6f, 0, 0}}, {{0, 0, 40}}, {{0.6f, 0, 80}}, {{0, 0.6f, 40}}};
    for (const auto& q : quads) MakeObject("Quad", Mesh::Quad(), Unlit(Color::white()), q.at, {0.3f, 0.3f, 1});
    fog->ApplyToShaders();
    Step();
    int seen[4];
    for (int i = 0; i < 4; ++i) {
        const glm::vec3 p = quads[i].at;
        seen[i] = Brightness(Px(p.x), Px(p.y));
        const int want = static_cast<int>(std::lround(255 * (1 - Amount(p, eye))));
        EXPECT_NEAR(seen[i], want, 4) << "quad " << i;
    }
    EXPECT_GT(seen[0], seen[1]);
    EXPECT_GT(seen[1], seen[2]) << "farther is foggier";
    EXPECT_GT(seen[3], seen[1] + 40) << "higher is clearer";

    // The ceiling holds, and the fog goes away with its switch.
    fog->MaxIntensity = 0.3f;
    fog->ApplyToShaders();
    Step();
    EXPECT_NEAR(Brightness(Px(0.6f), Px(0)), 178, 4);
    fog->IsEnableFog = false;
    fog->ApplyToShaders();
    Step();
    EXPECT_NEAR(Brightness(Px(0.6f), Px(0)), 255, 1);
}

TEST_F(FogPixelTest, GroundFogThickensBelowItsStartHeight) {
    const glm::vec3 eye(0, 0, -10);
    MakeCamera(eye)->farClipPlane = 200;
    fog->ViewFogIntensity = 0;
    fog->FogIntensity = 2;
    fog->FogStartY = -0.5f;
    fog->FogAtten = 4;
    fog->Hue = Color(0, 0, 0, 1);
    const glm::vec3 low(-0.5f, -0.6f, 60), high(0.5f, 0.6f, 60);
    MakeObject("Low", Mesh::Quad(), Unlit(Color::white()), low, {0.3f, 0.3f, 1});
    MakeObject("High", Mesh::Quad(), Unlit(Color::white()), high, {0.3f, 0.3f, 1});
    fog->ApplyToShaders();
    Step();
    const int l = Brightness(Px(low.x), Px(low.y)), h = Brightness(Px(high.x), Px(high.y));
    EXPECT_NEAR(l, std::lround(255 * (1 - Amount(low, eye))), 4);
    EXPECT_NEAR(h, std::lround(255 * (1 - Amount(high, eye))), 4);
    EXPECT_LT(l, h - 60);
}

}  // namespace
}  // namespace kz9::test
