// A weather fade over 1,000 point-light receivers (WeatherSystem.LitLerpPointLights, two lighting
// states blended at t) beside the same per-renderer properties set directly by id (the blended
// values precomputed, one shared set, written to each renderer), in the same run.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "engine/core/Clock.h"
#include "engine/core/GameObject.h"
#include "engine/core/Player.h"
#include "engine/core/Transform.h"
#include "engine/graphics/Light.h"
#include "engine/graphics/Material.h"
#include "engine/graphics/Mesh.h"
#include "engine/graphics/Renderer.h"
#include "render/lights/PointLight.h"
#include "render/weather/WeatherSystem.h"

namespace {
using namespace kz9;
using namespace kz9::engine;

constexpr int kReceivers = 1000;

// Members are built in declaration order, so the player exists before any object is created, and
// it is destroyed after the members below it.
struct Weather {
    Player player{std::make_shared<ManualClock>()};
    std::shared_ptr<GameObject> root = GameObject::Create("Scene");
    std::vector<std::shared_ptr<GameObject>> lamps;
    std::vector<std::shared_ptr<Renderer>> renderers;
    std::shared_ptr<WeatherSystem> weather;
    Weather() {
        auto material = std::make_shared<Material>("KZ9/Scene/Standard");
        std::vector<std::shared_ptr<Light>> day, dusk;
        for (int i = 0; i < 5; ++i) {
            // Each pass makes a day lamp at height 2 and a dusk lamp at height 1 with the same x,
            // so day[i] and dusk[i] form a pair. Five passes give ten lamps.
            for (auto* set : {&day, &dusk}) {
                auto go = GameObject::Create("lamp");
                lamps.push_back(go);
                auto l = go->AddComponent<Light>();
                l->type = Light::Type::Point;
                l->transform().set_position({static_cast<float>(i), set == &day ? 2.f : 1.f, 0});
                set->push_back(l);
            }
        }
        for (int i = 0; i < kReceivers; ++i) {
            auto go = GameObject::Create("r");
            go->transform().SetParent(&root->transform());
            go->AddComponent<MeshFilter>()->sharedMesh = Mesh::Quad();
            auto r = go->AddComponent<MeshRenderer>();
            r->set_sharedMaterial(material);
            auto p = go->AddComponent<PointLight>();
            p->Renderer = r;
            // Day comes first and dusk second in every slot, so the two lighting states line up
            // across slots. All receivers share the same ten lamps.
            p->Light1 = {day[0], dusk[0]};
            p->Light2 = {day[1], dusk[1]};
            p->Light3 = {day[2], dusk[2]};
            p->Light4 = {day[3], dusk[3]};
            p->DirLights = {day[4], dusk[4]};
            renderers.push_back(r);
        }
        weather = GameObject::Create("Weather")->AddComponent<WeatherSystem>();
        // Runs after the loop because it is handed only the root: the receivers must already be
        // parented under it with their lights filled in.
        weather->InitPointLights(root);
    }
};

// Built on the first call and kept for the whole process. Both benchmarks call it before their
// timed loop, so setup is not measured and both write to the same renderers.
Weather& Scene() {
    static Weather w;
    return w;
}

void BM_WeatherBlendOverPointLights(benchmark::State& state) {
    auto& s = Scene();
    MaterialPropertyBlock mpb;
    float t = 0;
    for (auto _ : state) {
        s.weather->LitLerpPointLights(0, 1, t, mpb, true);
        // The blend moves by 0.01 per iteration and restarts at 0 once it has reached 1, so one
        // fade spans about a hundred iterations.
        t = t >= 1 ? 0 : t + 0.01f;
    }
    // One item is one receiver, which makes the items-per-second figures of the two benchmarks
    // directly comparable.
    state.SetItemsProcessed(state.iterations() * kReceivers);
}
BENCHMARK(BM_WeatherBlendOverPointLights)->Unit(benchmark::kMicrosecond);

void BM_BlendedPropertiesSetDirectly(benchmark::State& state) {
    auto& s = Scene();
    // The ids are looked up once here, so the timed loop pays for no name lookups.
    const int color[4] = {PropertyToID("_MobileLightColor1"), PropertyToID("_MobileLightColor2"),
                          PropertyToID("_MobileLightColor3"), PropertyToID("_MobileLightColor4")};
    const int x = PropertyToID("_CustomLightPosX"), y = PropertyToID("_CustomLightPosY"),
              z = PropertyToID("_CustomLightPosZ"), range = PropertyToID("_CustomLightRangeRsq"),
              second = PropertyToID("_KZ9SecondLightColor"), secondPos = PropertyToID("_KZ9SecondLightPos");
    // The x and y values follow the first four day lamps: x runs 0 to 3 and y is 2. A single
    // argument fills all four components.
    const glm::vec4 c(1, 1, 1, 1), px(0, 1, 2, 3), py(2, 2, 2, 2), pz(0), r(0.01f), d(0, 0, -1, 0);
    MaterialPropertyBlock mpb;
    float t = 0;
    for (auto _ : state) {
        // Scales from full at t = 0 to half at t = 1; t = 0.5 gives 0.75.
        const glm::vec4 blended = c * (1 - t * 0.5f);  // what a fade changes: the colours
        for (auto& rd : s.renderers) {
            // One block is reused, so it is emptied before the ten properties are written again
            // for the next renderer.
            mpb.Clear();
            mpb.SetVectorById(second, blended);
            mpb.SetVectorById(secondPos, d);
            for (int k : color) mpb.SetVectorById(k, blended);
            mpb.SetVectorById(x, px);
            mpb.SetVectorById(y, py);
            mpb.SetVectorById(z, pz);
            mpb.SetVectorById(range, r);
            rd->SetPropertyBlock(mpb);
        }
        t = t >= 1 ? 0 : t + 0.01f;
    }
    state.SetItemsProcessed(state.iterations() * kReceivers);
}
BENCHMARK(BM_BlendedPropertiesSetDirectly)->Unit(benchmark::kMicrosecond);

}  // namespace
