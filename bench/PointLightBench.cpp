// PointLight.Refresh for 1,000 renderers beside the same per-renderer properties set directly by id
// (precomputed values, one shared set, written to each renderer), in the same run. Both write the
// four slot colours, the three position vectors and the range vector, and the second light's two.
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

namespace {
using namespace kz9;
using namespace kz9::engine;

// Compares the cost of working out and applying point-light properties with the cost of applying
// ready-made ones. Both benchmarks run over the single scene that Scene() builds on first use: one
// walks its PointLight components and calls Refresh, the other walks the matching renderers and
// fills a property block by hand. Each counts one renderer as one item, so their item rates can be
// compared directly.
constexpr int kRenderers = 1000;

// The player is the first member, so it exists before any object is created and is destroyed after
// the lists are released. lights[i] and renderers[i] belong to the same GameObject.
struct Receivers {
    Player player{std::make_shared<ManualClock>()};
    std::vector<std::shared_ptr<GameObject>> objects;
    std::vector<std::shared_ptr<PointLight>> lights;
    std::vector<std::shared_ptr<Renderer>> renderers;
    Receivers() {
        auto material = std::make_shared<Material>("KZ9/Scene/Standard");
        std::vector<std::shared_ptr<Light>> lamps;
        // Lamps stand at x = 0 to 4 with y = 2 and z = 0. The first four fill the slots Light1 to
        // Light4 and the fifth serves as the directional light; the direct benchmark's position
        // constants repeat these coordinates.
        for (int i = 0; i < 5; ++i) {
            auto go = GameObject::Create("lamp");
            objects.push_back(go);
            auto l = go->AddComponent<Light>();
            l->transform().set_position({static_cast<float>(i), 2, 0});
            lamps.push_back(l);
        }
        for (int i = 0; i < kRenderers; ++i) {
            auto go = GameObject::Create("r");
            objects.push_back(go);
            go->AddComponent<MeshFilter>()->sharedMesh = Mesh::Quad();
            auto r = go->AddComponent<MeshRenderer>();
            r->set_sharedMaterial(material);
            auto p = go->AddComponent<PointLight>();
            p->Renderer = r;
            p->Light1 = {lamps[0]};
            p->Light2 = {lamps[1]};
            p->Light3 = {lamps[2]};
            p->Light4 = {lamps[3]};
            p->DirLights = {lamps[4]};
            lights.push_back(p);
            renderers.push_back(r);
        }
    }
};

Receivers& Scene() {
    static Receivers r;
    return r;
}

void BM_PointLightRefresh(benchmark::State& state) {
    auto& s = Scene();
    // One block is reused for the whole run, so its construction is not part of the timing.
    MaterialPropertyBlock mpb;
    for (auto _ : state)
        for (auto& p : s.lights) p->Refresh(0, mpb, true);
    state.SetItemsProcessed(state.iterations() * kRenderers);
}
BENCHMARK(BM_PointLightRefresh)->Unit(benchmark::kMicrosecond);

void BM_SamePropertiesSetDirectly(benchmark::State& state) {
    auto& s = Scene();
    // Names are turned into ids before the loop, which leaves only writes by id to be timed.
    const int color[4] = {PropertyToID("_MobileLightColor1"), PropertyToID("_MobileLightColor2"),
                          PropertyToID("_MobileLightColor3"), PropertyToID("_MobileLightColor4")};
    const int x = PropertyToID("_CustomLightPosX"), y = PropertyToID("_CustomLightPosY"),
              z = PropertyToID("_CustomLightPosZ"), range = PropertyToID("_CustomLightRangeRsq"),
              second = PropertyToID("_KZ9SecondLightColor"), secondPos = PropertyToID("_KZ9SecondLightPos");
    // Positions are stored by axis, one component per lamp: px holds the x of lamps 0 to 3, py
    // their common height of 2 and pz their zero depth.
    const glm::vec4 c(1, 1, 1, 1), px(0, 1, 2, 3), py(2, 2, 2, 2), pz(0), r(0.01f), d(0, 0, -1, 0);
    MaterialPropertyBlock mpb;
    for (auto _ : state)
        for (auto& rd : s.renderers) {
            // Each renderer starts from an empty block and gets ten vectors: two for the second
            // light, four colours, three position axes and the range. That makes 10,000 writes per
            // iteration.
            mpb.Clear();
            mpb.SetVectorById(second, c);
            mpb.SetVectorById(secondPos, d);
            for (int k : color) mpb.SetVectorById(k, c);
            mpb.SetVectorById(x, px);
            mpb.SetVectorById(y, py);
            mpb.SetVectorById(z, pz);
            mpb.SetVectorById(range, r);
            rd->SetPropertyBlock(mpb);
        }
    state.SetItemsProcessed(state.iterations() * kRenderers);
}
BENCHMARK(BM_SamePropertiesSetDirectly)->Unit(benchmark::kMicrosecond);

}  // namespace
