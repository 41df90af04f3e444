// The fire flicker over frames of game time: within its ranges, still with a seed of 0, its hue shift
// wrapping round the colour wheel, and off without a light.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/console/Console.h"
#include "engine/core/GameObject.h"
#include "engine/graphics/Light.h"
#include "engine/graphics/Camera.h"
#include "engine/graphics/Mesh.h"
#include "engine/graphics/Renderer.h"
#include "render/effects/FireTremble.h"
#include "render/lights/PointLight.h"
#include "support/EngineTest.h"

namespace kz9::test {
namespace {

using engine::Color;

// Steps game frames with a FireTremble on the same object as a point light and compares the
// light's intensity, range and colour with the values it was set up with. Fire builds the lone
// fire of the first two tests and hands back the component too when out is given. The test with a
// lit wall builds its own fire, because the wall's PointLight has to be listed in the fire before
// either object becomes active. The remaining tests call the hue shift and the random picker
// directly, or leave the light out.
class FireTrembleTest : public EngineTest {
public:
    std::shared_ptr<engine::Light> Fire(float seed, float phase, std::shared_ptr<FireTremble>* out = nullptr) {
        auto go = engine::GameObject::Create("fire");
        // The object stays inactive while it is put together, so the component comes alive with
        // the light's base values, the seed and the phase already in place.
        go->SetActive(false);
        auto light = go->AddComponent<engine::Light>();
        light->type = engine::Light::Type::Point;
        light->color = {1, 0.5f, 0.1f, 1};
        light->intensity = 2;
        light->range = 4;
        auto f = go->AddComponent<FireTremble>();
        f->TrembleSeed = seed;
        f->TremblePhase = phase;
        go->SetActive(true);
        if (out) *out = f;
        return light;
    }
};

TEST_F(FireTrembleTest, FlickersWithinItsRangesOverGameTime) {
    std::shared_ptr<FireTremble> f;
    auto light = Fire(1.1f, 2.f, &f);
    // The extremes start inverted, so the first frame replaces them all.
    float minI = 1e9f, maxI = -1e9f, minR = 1e9f, maxR = -1e9f;
    for (int i = 0; i < 600; ++i) {
        StepFrames(1);
        minI = std::min(minI, light->intensity);
        maxI = std::max(maxI, light->intensity);
        minR = std::min(minR, light->range);
        maxR = std::max(maxR, light->range);
        // The colour lies between the light's own and the shifted one, channel by channel.
        const Color own{1, 0.5f, 0.1f, 1}, shifted = f->trembleColor();
        for (int ch = 0; ch < 3; ++ch) {
            // Reads r, g and b as three floats lying one after another, which relies on the layout
            // of Color. The shift may raise or lower a channel, so the two ends are sorted first;
            // alpha is not compared.
            const float v = (&light->color.r)[ch], lo = std::min((&own.r)[ch], (&shifted.r)[ch]),
                        hi = std::max((&own.r)[ch], (&shifted.r)[ch]);
            EXPECT_GE(v, lo - 1e-5f);
            EXPECT_LE(v, hi + 1e-5f);
        }
    }
    EXPECT_GE(minI, 2.f - 1e-5f);
    // The light's own value is the floor and the flicker adds to it: intensity runs from 2 to 2 *
    // 1.3 = 2.6, range from 4 to 4 * 1.17 = 4.68.
    EXPECT_LE(maxI, 2.f * 1.3f + 1e-5f);
    EXPECT_GE(minR, 4.f - 1e-5f);
    EXPECT_LE(maxR, 4.f * 1.17f + 1e-5f);
    // The bounds above would also hold for a steady light, so the spread must reach 0.3, half of
    // the 0.6 the intensity may cover.
    EXPECT_GT(maxI - minI, 0.3f) << "it flickers";
    EXPECT_GT(maxR - minR, 0.3f);
}

TEST_F(FireTrembleTest, ASeedOfZeroHoldsTheBlendThePhaseGives) {
    const float phase = 1.f;
    auto light = Fire(0, phase);
    StepFrames(1);
    // With phase 1 this is 0.7 * 0.8415 * 0.5 + 0.5 = 0.7945, so the intensity holds at 2 * (1 +
    // 0.3 * 0.7945) = 2.4767.
    const float b = 0.7f * std::sin(phase) * 0.5f + 0.5f;
    for (int i = 0; i < 120; ++i) {
        StepFrames(1);
        EXPECT_NEAR(light->intensity, 2.f * (1 + 0.3f * b), 1e-5f);
        // The range blend sits at its midpoint whatever the phase, which gives 4 * 1.085 = 4.34.
        EXPECT_NEAR(light->range, 4.f * (1 + 0.17f * 0.5f), 1e-5f);
    }
}

TEST_F(FireTrembleTest, HueShiftWrapsRoundTheWheel) {
    // The shift is a fraction of a full turn, so 0.5 reaches the opposite hue. In the third case
    // the wrapped hue 0.0167 times 6 gives the green of 0.1.
    struct Case { Color in; float shift; Color want; };
    const Case cases[] = {
        {{1, 0, 0, 1}, 0.5f, {0, 1, 1, 1}},               // red to cyan
        {{1, 0, 1, 0.5f}, 1.f / 3, {1, 1, 0, 0.5f}},      // magenta (5/6) + 1/3 wraps to yellow (1/6)
        {{1, 0, 0.2f, 1}, 0.05f, {1, 0.1f, 0, 1}},        // hue 0.9667 + 0.05 wraps to 0.0167
        {{0.5f, 0.5f, 0.5f, 1}, 0.3f, {0.5f, 0.5f, 0.5f, 1}},  // grey has no hue to turn
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Color want = cases[i].want;
        const Color got = FireTremble::ShiftHue(cases[i].in, cases[i].shift);
        EXPECT_NEAR(got.r, want.r, 1e-4f) << i;
        EXPECT_NEAR(got.g, want.g, 1e-4f) << i;
        EXPECT_NEAR(got.b, want.b, 1e-4f) << i;
        // Alpha must pass through untouched, hence the exact comparison; the magenta case carries
        // 0.5 to show it.
        EXPECT_EQ(got.a, want.a) << i;
    }
}

TEST_F(FireTrembleTest, ThePointLightsItListsFollowTheFlicker) {
    auto camGo = engine::GameObject::Create("cam");
    camGo->transform().set_position({0, 0, -10});
    camGo->AddComponent<engine::Camera>();
    std::shared_ptr<FireTremble> f;
    auto fireGo = engine::GameObject::Create("fire");
    fireGo->SetActive(false);
    auto light = fireGo->AddComponent<engine::Light>();
    light->type = engine::Light::Type::Point;
    light->color = {1, 0.5f, 0.1f, 1};
    light->intensity = 2;
    light->range = 4;
    f = fireGo->AddComponent<FireTremble>();
    f->TrembleSeed = 1.2f;
    auto wall = engine::GameObject::Create("wall");
    wall->SetActive(false);
    wall->AddComponent<engine::MeshFilter>()->sharedMesh = engine::Mesh::Quad();
    wall->AddComponent<engine::MeshRenderer>()->set_sharedMaterial(std::make_shared<engine::Material>("KZ9/Scene/Standard"));
    auto lit = wall->AddComponent<PointLight>();
    lit->Light1 = {light};
    lit->Light2 = {nullptr};
    lit->Light3 = {nullptr};
    lit->Light4 = {nullptr};
    lit->DirLights = {nullptr};
    // The null entry checks that an empty place in the list does no harm to the light beside it.
    f->PointLights = {lit, nullptr};
    wall->SetActive(true);
    fireGo->SetActive(true);
    StepFrames(2);  // seen by the camera: trembling applies
    float lo = 1e9f, hi = -1e9f;
    for (int i = 0; i < 120; ++i) {
        StepFrames(1);
        engine::MaterialPropertyBlock b;
        wall->GetComponent<engine::Renderer>()->GetPropertyBlock(b);
        const glm::vec4 c = b.GetVector("_MobileLightColor1");
        // The slot carries the light's colour times its intensity as it is this frame.
        EXPECT_NEAR(c.w, light->intensity, 1e-5f);
        EXPECT_NEAR(c.x, light->color.r * light->intensity, 1e-5f);
        // The shader gets the range through RangeTerm, so the expected value takes the same path
        // instead of using the raw range.
        EXPECT_NEAR(b.GetVector("_CustomLightRangeRsq").x, PointLight::RangeTerm(light->range), 1e-5f);
        lo = std::min(lo, c.w);
        hi = std::max(hi, c.w);
    }
    // Without this a light that stood still would pass the comparisons in the loop.
    EXPECT_GT(hi - lo, 0.2f);
}

TEST_F(FireTrembleTest, WithoutALightItDisablesItselfWithAWarning) {
    auto go = engine::GameObject::Create("cold");
    auto f = go->AddComponent<FireTremble>();
    StepFrames(3);
    EXPECT_FALSE(f->enabled());
    EXPECT_TRUE(engine::Console::Contains(engine::LogChannel::Warning, "no light"));
}

TEST_F(FireTrembleTest, MakeRandomPicksASeedAndPhaseInTheirRanges) {
    // Made without a game object, so MakeRandom has to work on the component's own fields alone.
    FireTremble f;
    for (int i = 0; i < 50; ++i) {
        f.MakeRandom();
        EXPECT_GE(f.TrembleSeed, 0.5f);
        EXPECT_LE(f.TrembleSeed, 1.5f);
        EXPECT_GE(f.TremblePhase, 0.f);
        // The bound is 2 pi rounded up, so a phase of a whole turn still passes.
        EXPECT_LE(f.TremblePhase, 6.2832f);
    }
}

}  // namespace
}  // namespace kz9::test
