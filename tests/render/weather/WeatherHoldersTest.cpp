// The weather's data holders: presets, fog volume validation and guides, the fog settings as the
// shaders receive them, the emitter that follows the camera, and the receiver loop.
#include <gtest/gtest.h>

#include <cmath>

#include <glm/geometric.hpp>

#include "engine/core/World.h"
#include "engine/graphics/Shader.h"
#include "engine/graphics/GraphicsFixture.h"
#include "render/weather/FogArea.h"
#include "render/weather/ProceduralFog.h"
#include "render/weather/RangeFollowCamera.h"
#include "render/weather/WeatherReceivers.h"
#include "render/weather/WeatherSystem.h"

namespace kz9::test {
namespace {

using namespace engine;

// Checks the weather components as holders of data: a test writes fields, runs the step that uses
// them (validation, guide drawing, applying to the shaders, a frame or the receiver loop) and
// reads back the outcome. Defaults are read from the fields and from CsData, the text the scripts
// receive. Shader globals and keywords are shared state, so the fog settings have to be applied
// after a change before they are compared.
class WeatherHoldersTest : public GraphicsFixture {};

TEST_F(WeatherHoldersTest, NewWeatherSystemHoldsOneZeroPresetAndItsDefaults) {
    auto ws = GameObject::Create("Weather")->AddComponent<WeatherSystem>();
    ASSERT_EQ(ws->mWeathers.size(), 1u);
    const WeatherModel& w = ws->mWeathers[0];
    EXPECT_EQ(w.name, "");
    EXPECT_EQ(w.mainLightIntensity, 0.f);
    EXPECT_EQ(w.mainLightCol, Color(0, 0, 0, 0));
    // All four parts are 0, which is not a valid rotation; the identity would have w = 1.
    EXPECT_EQ(w.mainLightRotation, glm::quat(0, 0, 0, 0));
    EXPECT_FALSE(w.bRain || w.bSnow);
    EXPECT_EQ(ws->mCurrentWeatherIndex, 0);
    EXPECT_EQ(ws->pointLightsLen(), 0);
    // The settings reach the scripts through CsData (numbers and flags; objects and arrays do not).
    for (const char* entry : {"rainFlowSpeed=2", "rainFlowScale=0.28", "rippleSpeed=20", "rippleStrength=1.3",
                              "snowThickness=0.015", "_isInitSun=false", "mCurrentWeatherIndex=0"})
        EXPECT_NE(ws->CsData.find(entry), std::string::npos) << entry << " in " << ws->CsData;
    EXPECT_EQ(ws->CsData.find("mWeathers"), std::string::npos);

    // Presets are values: a copy changed leaves the original.
    WeatherModel copy = ws->mWeathers[0];
    copy.rainAmount = 3;
    EXPECT_EQ(ws->mWeathers[0].rainAmount, 0.f);
}

TEST_F(WeatherHoldersTest, FogAreaValidationRestoresItsInvariants) {
    struct Case {
        float startR, endR, startY, endY;
        float wantStartR, wantEndR, wantStartY, wantEndY;
    };
    // Where the start exceeds the end, the start is lowered: radii 30/20 become 20/20 and heights
    // 5/2 become 2/2. Radii are also kept at 0 or above, so 5/-1 ends as 0/0. Heights may be
    // negative: -2/3 stays unchanged.
    const Case cases[] = {
        {30, 20, 0, 0, 20, 20, 0, 0},
        {10, 20, 5, 2, 10, 20, 2, 2},
        {-3, 20, 0, 1, 0, 20, 0, 1},
        {5, -1, 0, 1, 0, 0, 0, 1},
        {10, 20, -2, 3, 10, 20, -2, 3},
    };
    auto area = GameObject::Create("Fog")->AddComponent<FogArea>();
    EXPECT_EQ(area->FogColor, Color(0.5f, 0.5f, 0.5f, 1));
    EXPECT_EQ(area->FogColor2, Color::white());
    for (const auto& c : cases) {
        area->StartRadius = c.startR;
        area->EndRadius = c.endR;
        area->StartY = c.startY;
        area->EndY = c.endY;
        area->OnValidate();
        EXPECT_EQ(area->StartRadius, c.wantStartR) << c.startR << " " << c.endR;
        EXPECT_EQ(area->EndRadius, c.wantEndR) << c.startR << " " << c.endR;
        EXPECT_EQ(area->StartY, c.wantStartY) << c.startY << " " << c.endY;
        EXPECT_EQ(area->EndY, c.wantEndY) << c.startY << " " << c.endY;
    }
}

TEST_F(WeatherHoldersTest, FogAreaGuidesRingBothRadiiOnBothHeights) {
    auto area = GameObject::Create("Fog")->AddComponent<FogArea>();
    area->transform().set_position({1, 0, 2});
    area->StartRadius = 2;
    area->EndRadius = 5;
    area->StartY = -1;
    area->EndY = 3;
    area->FogColor = Color::red();
    area->FogColor2 = Color::blue();
    const auto lines = area->Guides();
    // 18 steps around with six lines each: two on the upper height, two on the lower and two
    // joining them. That gives 108 lines, 36 of each kind.
    ASSERT_EQ(lines.size(), 18u * 6u);
    int top = 0, bottom = 0, joins = 0;
    for (const auto& l : lines) {
        const glm::vec2 a(l.from.x - 1, l.from.z - 2), b(l.to.x - 1, l.to.z - 2);
        const float ra = glm::length(a);
        EXPECT_TRUE(std::abs(ra - 2) < 1e-4f || std::abs(ra - 5) < 1e-4f) << ra;
        // The colour tells the kinds apart: FogColor lies at EndY and FogColor2 at StartY; a line
        // of another colour must run upwards between the two.
        if (l.color == Color::red()) {
            ++top;
            EXPECT_FLOAT_EQ(l.from.y, 3);
        } else if (l.color == Color::blue()) {
            ++bottom;
            EXPECT_FLOAT_EQ(l.to.y, -1);
        } else {
            ++joins;
            EXPECT_FLOAT_EQ(l.from.y, -1);
            EXPECT_FLOAT_EQ(l.to.y, 3);
        }
    }
    EXPECT_EQ(top, 36);
    EXPECT_EQ(bottom, 36);
    EXPECT_EQ(joins, 36);
    // The first point lies on the object's right axis.
    EXPECT_NEAR(lines[0].from.x, 6, 1e-4f);
    // The x of 6 above is the object's 1 plus EndRadius 5, so the outer ring comes first; z stays
    // at the object's own 2.
    EXPECT_NEAR(lines[0].from.z, 2, 1e-4f);
}

TEST_F(WeatherHoldersTest, ProceduralFogPutsItsSettingsIntoTheShaderGlobals) {
    auto fog = GameObject::Create("Fog")->AddComponent<ProceduralFog>();
    fog->Hue = Color(0.2f, 0.3f, 0.4f, 1);
    fog->OverallIntensity = 0.9f;
    fog->MaxIntensity = 0.7f;
    fog->ViewFogIntensity = 4;
    fog->ViewFogStartY = 1;
    fog->ViewFogDistance = 60;
    fog->FogIntensity = 3;
    fog->FogStartY = -2;
    fog->FogAtten = 0.5f;
    fog->ApplyToShaders();
    auto vec = [](const char* n) { return *Shader::Globals().Get<glm::vec4>(PropertyToID(n)); };
    EXPECT_EQ(vec("kz9_FogColor"), glm::vec4(0.2f, 0.3f, 0.4f, 1));
    // The order inside the vectors is what a shader has to match: overall intensity, ceiling,
    // falloff; then view fog intensity, start height, distance; then ground fog intensity, start
    // height. The remaining parts are 0.
    EXPECT_EQ(vec("kz9_FogParams"), glm::vec4(0.9f, 0.7f, 0.5f, 0));
    EXPECT_EQ(vec("kz9_ViewFog"), glm::vec4(4, 1, 60, 0));
    EXPECT_EQ(vec("kz9_HeightFog"), glm::vec4(3, -2, 0, 0));
    EXPECT_TRUE(Shader::IsKeywordEnabled("KZ9_FOG"));
    fog->IsEnableFog = false;
    fog->ApplyToShaders();
    EXPECT_FALSE(Shader::IsKeywordEnabled("KZ9_FOG"));
    // Defaults, as the scripts read them.
    auto plain = GameObject::Create("Plain")->AddComponent<ProceduralFog>();
    for (const char* entry : {"IsEnableFog=true", "MaxIntensity=0.8", "ViewFogDistance=150", "FogAtten=0.3"})
        EXPECT_NE(plain->CsData.find(entry), std::string::npos) << entry << " in " << plain->CsData;
    // This flag stays out of the script data and is read through its own accessor.
    EXPECT_EQ(plain->CsData.find("IsShowGizmos"), std::string::npos);
    EXPECT_TRUE(plain->isShowGizmos());
}

TEST_F(WeatherHoldersTest, RangeFollowCameraStaysInFrontWhateverThePitch) {
    auto cam = MakeCamera({1, 2, 3}, false);
    auto emitter = GameObject::Create("Rain")->AddComponent<RangeFollowCamera>();
    // y is added along the world's up axis, while z is a distance along the camera's forward, as
    // the expected position below spells out.
    emitter->offset = {0, 2, 10};
    emitter->SetCamera(cam);
    for (float pitch : {0.f, 30.f, -60.f, 89.f}) {
        cam->transform().set_eulerAngles({pitch, 40, 0});
        Step();
        const glm::vec3 want = cam->transform().position() + cam->transform().forward() * 10.f + glm::vec3(0, 2, 0);
        const glm::vec3 got = emitter->transform().position();
        EXPECT_NEAR(glm::distance(got, want), 0, 1e-4f) << pitch;
        // With the 2 units of height taken off, the full offset of 10 must remain at each pitch,
        // so looking up or down does not shorten it.
        EXPECT_NEAR(glm::distance(got - glm::vec3(0, 2, 0), cam->transform().position()), 10, 1e-4f) << pitch;
        EXPECT_NEAR(glm::dot(emitter->transform().forward(), cam->transform().forward()), 1, 1e-4f) << pitch;
    }
}

TEST_F(WeatherHoldersTest, RangeFollowCameraPicksTheMainCameraAndDropsADestroyedOne) {
    auto other = MakeCamera({0, 0, 0}, false, 1, "Other");
    auto main = MakeCamera({5, 0, 0}, false, 1, "Main");
    // The tag makes this the main camera. It must win although the emitter's field names the other
    // one: 5 plus the offset 1 gives x = 6, where the other camera would give 1.
    main->gameObject().tag = "MainCamera";
    auto emitter = GameObject::Create("Snow")->AddComponent<RangeFollowCamera>();
    emitter->camera = other;
    emitter->offset = {1, 0, 0};
    Step();
    EXPECT_EQ(emitter->followed(), main);
    EXPECT_NEAR(emitter->transform().position().x, 6, 1e-5f);

    // The field is the fallback without a main camera.
    auto lone = GameObject::Create("Lone")->AddComponent<RangeFollowCamera>();
    main->gameObject().tag = "Untagged";
    lone->camera = other;
    Step();
    EXPECT_EQ(lone->followed(), other);

    // A followed camera destroyed later is no longer followed; the emitter stays where it was.
    World::Current().DestroyImmediate(main->gameObjectPtr());
    main.reset();
    // A spot no camera here would lead to: falling back to the field would move the emitter to x =
    // 1, so staying at 7 shows that no camera is followed.
    emitter->transform().set_position({7, 7, 7});
    Step();
    EXPECT_EQ(emitter->transform().position(), glm::vec3(7, 7, 7));
}

// Records each LitLerp call, folding the two indices into one number, so (1, 2, 0.25) is kept as
// {12, 0.25}.
struct Receiver : Component {
    std::vector<std::pair<int, float>> got;
    void LitLerp(int a, int b, float t) { got.push_back({a * 10 + b, t}); }
};

TEST_F(WeatherHoldersTest, ReceiverLoopSkipsDestroyedEntriesAndCountsTheList) {
    std::vector<std::shared_ptr<Receiver>> list;
    for (int i = 0; i < 3; ++i) list.push_back(GameObject::Create("R")->AddComponent<Receiver>());
    list.push_back(nullptr);
    EXPECT_EQ(ForEachReceiver(std::vector<std::shared_ptr<Receiver>>{}, [](Receiver&) { FAIL(); }), 0);
    // The list still holds this receiver, so its pointer is not null; the loop has to recognise
    // the destroyed state itself.
    World::Current().DestroyImmediate(list[1]->gameObjectPtr());
    const int n = ForEachReceiver(list, [](Receiver& r) { r.LitLerp(1, 2, 0.25f); });
    // The result is the length of the list, including the null and the destroyed entry, although
    // only two receivers are called.
    EXPECT_EQ(n, 4);
    EXPECT_EQ(list[0]->got.size(), 1u);
    EXPECT_TRUE(list[1]->got.empty());
    EXPECT_EQ(list[2]->got, (std::vector<std::pair<int, float>>{{12, 0.25f}}));
}

}  // namespace
}  // namespace kz9::test
