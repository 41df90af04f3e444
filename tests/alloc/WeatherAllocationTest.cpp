// A weather fade allocates nothing per frame: the weather's loops hand one shared property set to
// every point light and water light of the scene.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "CountingAllocator.h"
#include "engine/graphics/Light.h"
#include "engine/graphics/Material.h"
#include "engine/graphics/Mesh.h"
#include "engine/graphics/Renderer.h"
#include "render/lights/PointLight.h"
#include "render/lights/WaterLight.h"
#include "render/weather/WeatherSystem.h"
#include "support/EngineTest.h"

namespace kz9::test {
namespace {

class WeatherAllocationTest : public EngineTest {};

// Repeats a fade from weather 0 to weather 1 over 100 objects that each carry a point light and a
// water light, stepping the engine after each update.
TEST_F(WeatherAllocationTest, AFadeBetweenTwoWeathersAllocatesNothingPerFrame) {
    auto material = std::make_shared<engine::Material>("KZ9/Scene/Standard");
    auto lamp = [](float x) {
        auto l = engine::GameObject::Create("lamp")->AddComponent<engine::Light>();
        l->type = engine::Light::Type::Point;
        l->transform().set_position({x, 1, 0});
        return l;
    };
    auto day = lamp(0), dusk = lamp(1);
    auto root = engine::GameObject::Create("Scene");
    for (int i = 0; i < 100; ++i) {
        auto go = engine::GameObject::Create("r");
        // The objects hang under root because the weather system is handed only that root, after
        // the loop has built them all.
        go->transform().SetParent(&root->transform());
        go->AddComponent<engine::MeshFilter>()->sharedMesh = engine::Mesh::Quad();
        go->AddComponent<engine::MeshRenderer>()->set_sharedMaterial(material);
        auto p = go->AddComponent<PointLight>();
        p->Light1 = {day, dusk};
        p->Light2 = {nullptr, day};
        p->Light3 = p->Light4 = {nullptr, nullptr};
        p->DirLights = {dusk, nullptr};
        auto w = go->AddComponent<WaterLight>();
        w->LightColors = {engine::Color::white(), engine::Color::red()};
        w->LightPos = {glm::vec4(0, 1, 0, 0), glm::vec4(1, 0, 0, 0)};
    }
    auto ws = engine::GameObject::Create("Weather")->AddComponent<WeatherSystem>();
    ws->InitPointLights(root);
    ws->InitWaterLights(root);
    // Shared by the point and water light calls and kept across frames; a block made inside the
    // lambda would start empty each time.
    engine::MaterialPropertyBlock mpb;
    auto frame = [&](int n) {
        // A fade spans 60 frames: n = 0 gives 0, n = 59 gives exactly 1, and n = 60 starts again
        // at 0.
        const float t = static_cast<float>(n % 60) / 59.f;
        ws->LitLerpPointLights(0, 1, t, mpb, true);
        ws->LitLerpWaterLights(0, 1, t, mpb);
        // Once the blend has reached 1, the point lights are also refreshed at index 1, the
        // weather the fade ends on.
        if (n % 60 == 59) ws->RefreshPointLights(1, mpb, true);
        StepFrames(1);
    };
    // Warm-up stops at t = 9 / 59, before any refresh has run. The first RefreshPointLights call
    // therefore falls inside the counted run and has to manage with storage the blends left
    // behind.
    for (int n = 0; n < 10; ++n) frame(n);
    AllocationCount count;
    // 300 frames make five whole fades, with refreshes at n = 59, 119, 179, 239 and 299.
    for (int n = 0; n < 300; ++n) frame(n);
    EXPECT_EQ(count.count(), 0);
}

}  // namespace
}  // namespace kz9::test
