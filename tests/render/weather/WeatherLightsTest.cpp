// The weather's loops over the scene's receivers: one lighting state, and a blend of two, on every
// point light and water light of a scene, through one shared property set; receivers destroyed since
// the lists were made are skipped.
#include <gtest/gtest.h>

#include "engine/core/World.h"
#include "engine/graphics/GraphicsFixture.h"
#include "render/lights/PointLight.h"
#include "render/lights/WaterLight.h"
#include "render/weather/WeatherSystem.h"

namespace kz9::test {
namespace {

using namespace engine;

// Builds a scene of quads that carry a point-light and a water-light receiver, runs the weather's
// refresh and blend loops over them, and reads the results back from the renderers. Scene() makes
// the two lamps first, because the receivers' slot 1 points at that pair: state 0 is day, state 1
// is dusk. The Init calls collect the receivers under the root, and the later loops work from
// those lists. Get() reads into a fresh block rather than mpb, so a check sees what the renderer
// holds and not what the last call left behind.
class WeatherLightsTest : public GraphicsFixture {
protected:
    std::shared_ptr<Light> Lamp(const std::string& name, glm::vec3 at, Color c, float intensity, float range) {
        auto l = GameObject::Create(name)->AddComponent<Light>();
        l->type = Light::Type::Point;
        l->transform().set_position(at);
        l->color = c;
        l->intensity = intensity;
        l->range = range;
        return l;
    }
    // A scene root with `n` receivers under it, each with the two states {day, dusk} in slot 1.
    std::shared_ptr<GameObject> Scene(int n) {
        auto root = GameObject::Create("Scene");
        day = Lamp("day", {1, 2, 3}, Color(1, 1, 1, 1), 2, 2);
        dusk = Lamp("dusk", {-4, 0, 1}, Color(1, 0.5f, 0, 1), 1, 4);
        for (int i = 0; i < n; ++i) {
            auto go = MakeObject("wall" + std::to_string(i), Mesh::Quad(), std::make_shared<Material>("KZ9/Scene/Standard"),
                                 {static_cast<float>(i) * 0.1f, 0, 0});
            go->transform().SetParent(&root->transform());
            auto p = go->AddComponent<PointLight>();
            p->Light1 = {day, dusk};
            // Null pairs leave slot 1 as the sole source of light, so the expected vectors below
            // have zeros for the other slots.
            p->Light2 = p->Light3 = p->Light4 = {nullptr, nullptr};
            p->DirLights = {nullptr, nullptr};
            auto w = go->AddComponent<WaterLight>();
            w->LightColors = {Color(0, 0, 1, 1), Color(1, 0, 0, 1)};
            w->LightPos = {glm::vec4(0, 10, 0, 0), glm::vec4(10, 0, 0, 0)};
        }
        return root;
    }
    static glm::vec4 Get(const Renderer& r, const char* name) {
        MaterialPropertyBlock b;
        r.GetPropertyBlock(b);
        return b.GetVector(name);
    }
    static void ExpectVec(glm::vec4 got, glm::vec4 want, const std::string& what) {
        for (int i = 0; i < 4; ++i) EXPECT_NEAR(got[i], want[i], 1e-5f) << what << " component " << i;
    }
    std::shared_ptr<Light> day, dusk;
    MaterialPropertyBlock mpb;
};

TEST_F(WeatherLightsTest, OneStateAndABlendReachEveryReceiver) {
    MakeCamera();
    auto root = Scene(3);
    auto ws = GameObject::Create("Weather")->AddComponent<WeatherSystem>();
    ws->InitPointLights(root);
    ws->InitWaterLights(root);
    // Fatal checks, because the loops below would pass without testing anything if a list were
    // empty.
    ASSERT_EQ(ws->PointLights.size(), 3u);
    ASSERT_EQ(ws->WaterLights.size(), 3u);
    Step();  // the receivers start

    ws->RefreshPointLights(1, mpb, true);
    for (auto& p : ws->PointLights) {
        ExpectVec(Get(*p->Renderer, "_MobileLightColor1"), {1, 0.5f, 0, 1}, "dusk on " + p->gameObject().name());
        ExpectVec(Get(*p->Renderer, "_CustomLightPosX"), {-4, 0, 0, 0}, "dusk's x");
        EXPECT_EQ(p->currentIdx(), 1);
    }
    // Halfway from day (white, 2) to dusk (orange, 1): intensity 1.5, colour lerp times 1.5.
    ws->LitLerpPointLights(0, 1, 0.5f, mpb, true);
    for (auto& p : ws->PointLights) {
        // Colour and intensity are blended separately, then multiplied. Green is 0.75 * 1.5 =
        // 1.125; blending the finished products 2 and 0.5 would give 1.25 instead. Alpha is scaled
        // too.
        ExpectVec(Get(*p->Renderer, "_MobileLightColor1"), {1.5f, 0.75f * 1.5f, 0.5f * 1.5f, 1.5f}, "blend");
        // A blended x would be halfway between 1 and -4, which is -1.5.
        ExpectVec(Get(*p->Renderer, "_CustomLightPosX"), {1, 0, 0, 0}, "positions come from the start state");
        // After a blend no single state is current, which the index shows as -1.
        EXPECT_EQ(p->currentIdx(), -1);
    }
    ws->LitLerpWaterLights(0, 1, 0.25f, mpb);
    for (auto& w : ws->WaterLights) {
        auto r = w->gameObject().GetComponent<Renderer>();
        // A quarter of the way from blue to red. Unlike the point lights, the water light's
        // position is blended as well: (0, 10) towards (10, 0) gives (2.5, 7.5).
        ExpectVec(Get(*r, "_SpecularColor"), {0.25f, 0, 0.75f, 1}, "water colour");
        ExpectVec(Get(*r, "_LightPos"), {2.5f, 7.5f, 0, 0}, "water light position");
    }
    EXPECT_EQ(ws->pointLightsLen(), 3);
    EXPECT_EQ(ws->waterLightsLen(), 3);
}

TEST_F(WeatherLightsTest, NothingBeforeInitAndDestroyedReceiversAreSkipped) {
    MakeCamera();
    auto root = Scene(3);
    auto ws = GameObject::Create("Weather")->AddComponent<WeatherSystem>();
    Step();
    // The receivers exist and have started, but the lists are still empty, so no renderer gets a
    // property block.
    ws->RefreshPointLights(1, mpb, true);
    ws->LitLerpWaterLights(0, 1, 1, mpb);
    EXPECT_EQ(ws->pointLightsLen(), 0);
    for (auto& r : root->GetComponentsInChildren<Renderer>()) EXPECT_FALSE(r->HasPropertyBlock());

    ws->InitPointLights(root);
    ws->InitWaterLights(root);
    // This shared pointer keeps the component object readable after its game object is destroyed,
    // for the index check below.
    auto gone = ws->PointLights[1];
    World::Current().DestroyImmediate(gone->gameObjectPtr());
    ws->RefreshPointLights(0, mpb, true);
    ws->LitLerpWaterLights(0, 1, 1, mpb);
    EXPECT_EQ(ws->pointLightsLen(), 3) << "the list keeps its length";
    EXPECT_EQ(ws->PointLights[0]->currentIdx(), 0);
    EXPECT_EQ(ws->PointLights[2]->currentIdx(), 0);
    EXPECT_EQ(gone->currentIdx(), -1);
    // Inactive objects are not receivers.
    ws->PointLights[2]->gameObject().SetActive(false);
    // A second Init replaces the list instead of adding to it: three receivers, less one destroyed
    // and one inactive, leave one.
    ws->InitPointLights(root);
    EXPECT_EQ(ws->pointLightsLen(), 1);
}

}  // namespace
}  // namespace kz9::test
