// Point lights on the OpenGL ES device at 128 x 128: a lit wall facing an orthographic camera
// (2 x 2 world units, no ambient, no main light), lit only through the per-renderer properties.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/graphics/GlesFixture.h"
#include "engine/graphics/Texture.h"
#include "engine/graphics/gles/GlesDevice.h"
#include "render/lights/PointLight.h"

namespace kz9::test {
namespace {

using namespace engine;

// Draws a wall that fills the view and compares pixels read back from the device with Falloff, the
// same light term worked out on the CPU. A test sizes the state lists with States, puts lamps into
// slots, and calls Step before it reads a pixel, since Pixel sees only what the last frame drew.
// World turns a pixel into the wall point for which the expected colour is computed.
class PointLightPixelTest : public GlesFixture {
protected:
    void SetUp() override {
        GlesFixture::SetUp();
        // A skip raised in the base SetUp returns only from that function, so it is checked here
        // before anything is built.
        if (IsSkipped()) return;
        MakeCamera();
        auto m = std::make_shared<Material>("KZ9/Scene/Standard");
        // With black ambient an unlit pixel is 0, so expected colours are the sum of the light
        // terms alone.
        m->SetColor("_Ambient", Color(0, 0, 0, 1));
        wall = MakeObject("wall", Mesh::Quad(2), m)->AddComponent<PointLight>();
    }
    // Every state of every slot empty; tests fill what they need before the first step.
    void States(int n) {
        for (auto* a : {&wall->Light1, &wall->Light2, &wall->Light3, &wall->Light4, &wall->DirLights})
            a->assign(static_cast<std::size_t>(n), nullptr);
    }
    std::shared_ptr<Light> Lamp(glm::vec3 at, Color c, float intensity, float range) {
        auto l = GameObject::Create("lamp")->AddComponent<Light>();
        l->type = Light::Type::Point;
        l->transform().set_position(at);
        l->color = c;
        l->intensity = intensity;
        l->range = range;
        return l;
    }
    Color32 Pixel(int x, int y) {
        gl->ReadPixels(nullptr, frame);
        return frame.GetPixel(x, y);
    }
    // The view is 2 units over 128 pixels, 64 per unit, and the half takes the pixel's centre:
    // pixel 64 is at 0.0078, not exactly 0.
    static float World(int pixel) { return (static_cast<float>(pixel) + 0.5f) / 64.f - 1.f; }
    // The shader's point-light term for a wall point facing -z.
    static float Falloff(glm::vec3 light, float range, float x, float y) {
        // d runs from the wall point to the light. A light in front has negative z, so -d.z over
        // the length is the cosine with the normal; one behind the wall is clamped to 0.
        const glm::vec3 d = light - glm::vec3(x, y, 0);
        const float lenSq = glm::dot(d, d);
        const float ndotl = std::max(-d.z / std::sqrt(lenSq), 0.f);
        // The clamp comes before the squaring: beyond the range the difference is negative, and
        // its square would light the wall again.
        const float w = std::clamp(1.f - lenSq * PointLight::RangeTerm(range), 0.f, 1.f);
        return ndotl * w * w;
    }
    static ::testing::AssertionResult Near(Color32 got, float r, float g, float b, int tolerance = 3) {
        auto off = [&](int have, float want) {
            // Only the wanted value is capped at 1, as an 8-bit target saturates. Wanting 0.5
            // gives 128, so 125 to 131 pass.
            return std::abs(have - static_cast<int>(std::lround(std::min(want, 1.f) * 255.f))) > tolerance;
        };
        if (!off(got.r, r) && !off(got.g, g) && !off(got.b, b)) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "got (" << int(got.r) << "," << int(got.g) << "," << int(got.b)
                                             << ") want (" << r * 255 << "," << g * 255 << "," << b * 255 << ")";
    }

    Texture2D frame{1, 1};
    std::shared_ptr<PointLight> wall;
    MaterialPropertyBlock mpb;
};

TEST_F(PointLightPixelTest, ALightBrightensThePixelsNearItAndFallsOffAsTheShaderSays) {
    const glm::vec3 at(0, 0, -0.5f);
    States(1);
    wall->Light1[0] = Lamp(at, Color::white(), 1, 1);
    Step();  // one state: shown at start
    Step();
    // Starts above the largest possible falloff, 1, so the first comparison holds and later ones
    // check that the expected curve never rises.
    float last = 2.f;
    for (int px : {64, 72, 80, 88, 96, 104, 112, 120}) {
        const float want = Falloff(at, 1, World(px), World(64));
        EXPECT_TRUE(Near(Pixel(px, 64), want, want, want)) << "pixel " << px << " at distance " << World(px);
        EXPECT_LE(want, last);
        last = want;
    }
    EXPECT_GT(Pixel(64, 64).r, 120) << "next to the light";
    // Pixel 124 is at 0.945; with the lamp 0.5 in front, the squared distance is about 1.14, more
    // than the squared range of 1.
    EXPECT_TRUE(Near(Pixel(124, 64), 0, 0, 0)) << "beyond the range";
    EXPECT_TRUE(Near(Pixel(64, 124), 0, 0, 0)) << "beyond the range, above";
}

TEST_F(PointLightPixelTest, FourLightsAtOnceAndAFifthIgnored) {
    States(1);
    const glm::vec3 corners[] = {{-0.5f, -0.5f, -0.2f}, {0.5f, -0.5f, -0.2f}, {-0.5f, 0.5f, -0.2f}, {0.5f, 0.5f, -0.2f}};
    const Color colours[] = {Color(1, 0, 0, 1), Color(0, 1, 0, 1), Color(0, 0, 1, 1), Color(1, 1, 0, 1)};
    std::vector<PointLight::LightRef>* slots[] = {&wall->Light1, &wall->Light2, &wall->Light3, &wall->Light4};
    for (int k = 0; k < 4; ++k) (*slots[k])[0] = Lamp(corners[k], colours[k], 1, 0.45f);
    // A fifth point light in the middle: the scene has it, the receiver has no slot for it.
    Lamp({0, 0, -0.2f}, Color::white(), 5, 2);
    Step();
    Step();
    for (int k = 0; k < 4; ++k) {
        // Pixels 32 and 96 lie at -0.492 and 0.508, almost straight behind the lamps at -0.5 and
        // 0.5.
        const int px = corners[k].x < 0 ? 32 : 96, py = corners[k].y < 0 ? 32 : 96;
        const float f = Falloff(corners[k], 0.45f, World(px), World(py));
        EXPECT_GT(f, 0.5f);
        EXPECT_TRUE(Near(Pixel(px, py), colours[k].r * f, colours[k].g * f, colours[k].b * f)) << "slot " << k + 1;
    }
    // The middle is about 0.73 from each corner lamp, past their range of 0.45, so any light here
    // could come only from the fifth.
    EXPECT_TRUE(Near(Pixel(64, 64), 0, 0, 0)) << "the fifth light lights nothing";
}

TEST_F(PointLightPixelTest, LitLerpHalfWayGivesTheMiddleColour) {
    const glm::vec3 at(0, 0, -0.5f);
    States(2);
    // Both states share position, intensity and range, so f is the same for both and only the
    // colour mix depends on t: at 0.25, red is 0.75 f and blue 0.25 f.
    wall->Light1 = {Lamp(at, Color(1, 0, 0, 1), 1, 1.5f), Lamp(at, Color(0, 0, 1, 1), 1, 1.5f)};
    Step();
    const float f = Falloff(at, 1.5f, World(64), World(64));
    const struct { float t, r, b; } cases[] = {{0, f, 0}, {1, 0, f}, {0.5f, f / 2, f / 2}, {0.25f, f * 0.75f, f * 0.25f}};
    for (auto c : cases) {
        wall->LitLerp(0, 1, c.t, mpb, true);
        Step();
        EXPECT_TRUE(Near(Pixel(64, 64), c.r, 0, c.b)) << "t = " << c.t;
    }
}

TEST_F(PointLightPixelTest, ASecondDirectionalLightAddsItsLambertTerm) {
    States(1);
    auto sun = GameObject::Create("second")->AddComponent<Light>();
    sun->color = Color(0, 1, 0, 1);
    sun->intensity = 0.5f;
    sun->transform().set_eulerAngles({0, 0, 0});  // shining along +z, straight at the wall
    sun->set_enabled(false);  // not the scene's main light
    wall->DirLights[0] = sun;
    Step();
    Step();
    // The light meets the wall head on, so the cosine is 1 and green is 1 x 0.5. An off-centre
    // pixel will do because a directional term has no distance falloff.
    EXPECT_TRUE(Near(Pixel(20, 100), 0, 0.5f, 0));
}

// Flickers a light in game time, as a fire would, and hands it to the receiver every frame.
class Flicker : public Component {
public:
    std::shared_ptr<Light> light;
    std::shared_ptr<PointLight> receiver;
    float range0 = 0.8f, intensity0 = 1.f;
    MaterialPropertyBlock mpb;
    void Update() override {
        const double t = Player::CurrentOrNull()->time().time;
        // b stays within 0 and 1, so the range runs from 0.8 to 0.936 and the intensity from 1 to
        // 1.3, both rising and falling together.
        const float b = static_cast<float>(std::sin(t * 9.0) * 0.5 + 0.5);
        light->range = range0 * (1.f + 0.17f * b);
        light->intensity = intensity0 * (1.f + 0.3f * b);
        // Called after both fields are set, so the receiver gets this frame's values.
        receiver->Tremble(light.get(), mpb);
    }
};

TEST_F(PointLightPixelTest, TrembleStaysWithinItsRangeOverGameTime) {
    const glm::vec3 at(0, 0, -0.4f);
    States(1);
    auto lamp = Lamp(at, Color::white(), 1, 0.8f);
    wall->Light1[0] = lamp;
    Step();
    auto flicker = GameObject::Create("fire")->AddComponent<Flicker>();
    flicker->light = lamp;
    flicker->receiver = wall;
    // Pixels at 0.3 (lit at every range) and at 0.85 (beyond even the widest range).
    const int near = 83, far = 118;
    const float lo = Falloff(at, 0.8f, World(near), World(64));
    // Range and intensity peak at the same b, so the upper bound combines both maxima; the lower
    // bound uses both minima.
    const float hi = Falloff(at, 0.8f * 1.17f, World(near), World(64)) * 1.3f;
    ASSERT_GT(Falloff(at, 0.8f, World(near), World(64)), 0.05f);
    // Pixel 118 is at 0.85: its squared distance of about 0.885 just exceeds 0.936 squared, about
    // 0.876.
    ASSERT_EQ(Falloff(at, 0.8f * 1.17f, World(far), World(64)), 0.f);
    // Each starts at the opposite extreme, so the first sample replaces both.
    int seenLow = 255, seenHigh = 0;
    for (int frame = 0; frame < 40; ++frame) {
        Step();
        const int v = Pixel(near, 64).r;
        EXPECT_GE(v, static_cast<int>(lo * 255) - 3) << "frame " << frame;
        EXPECT_LE(v, static_cast<int>(hi * 255) + 3) << "frame " << frame;
        EXPECT_EQ(Pixel(far, 64).r, 0) << "frame " << frame;
        seenLow = std::min(seenLow, v);
        seenHigh = std::max(seenHigh, v);
    }
    // A steady light would also stay within the bounds, so the spread between frames has to be
    // checked separately.
    EXPECT_GT(seenHigh - seenLow, 10) << "the light flickers";
}

}  // namespace
}  // namespace kz9::test
