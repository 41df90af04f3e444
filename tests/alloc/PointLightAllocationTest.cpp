// Lighting many receivers every frame allocates nothing once each renderer holds its set: Refresh,
// LitLerp and Tremble refill one shared property set and copy it into storage the renderers keep.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "CountingAllocator.h"
#include "engine/graphics/Light.h"
#include "engine/graphics/Material.h"
#include "engine/graphics/Mesh.h"
#include "engine/graphics/Renderer.h"
#include "engine/graphics/Shader.h"
#include "render/lights/PointLight.h"
#include "support/EngineTest.h"

namespace kz9::test {
namespace {

class PointLightAllocationTest : public EngineTest {};

// Mixes the three lighting calls over 100 receivers and counts the engine's own frame step along
// with them, so an allocation in either fails the test.
TEST_F(PointLightAllocationTest, RefreshLitLerpAndTrembleAllocateNothingPerFrame) {
    auto material = std::make_shared<engine::Material>("KZ9/Scene/Standard");
    std::vector<std::shared_ptr<engine::Light>> lights;
    for (int i = 0; i < 6; ++i) {
        auto l = engine::GameObject::Create("lamp")->AddComponent<engine::Light>();
        l->type = engine::Light::Type::Point;
        l->transform().set_position({static_cast<float>(i), 1, 0});
        lights.push_back(l);
    }
    std::vector<std::shared_ptr<PointLight>> receivers;
    for (int i = 0; i < 100; ++i) {
        auto go = engine::GameObject::Create("r");
        go->AddComponent<engine::MeshFilter>()->sharedMesh = engine::Mesh::Quad();
        go->AddComponent<engine::MeshRenderer>()->set_sharedMaterial(material);
        auto p = go->AddComponent<PointLight>();
        // The slots cover different shapes: two lamps, a null on either side, and in Light4 the
        // same lamp twice. That last lamp is the one passed to Tremble below.
        p->Light1 = {lights[0], lights[1]};
        p->Light2 = {lights[2], nullptr};
        p->Light3 = {nullptr, lights[3]};
        p->Light4 = {lights[4], lights[4]};
        p->DirLights = {lights[5], nullptr};
        receivers.push_back(p);
    }
    // One block serves every receiver and outlives the frames, so storage it has grown can be used
    // again.
    engine::MaterialPropertyBlock mpb;
    auto frame = [&](int n) {
        for (auto& p : receivers) {
            // Frames 0, 3, 6 and 9 refresh with index 0, 1, 0, 1; the others blend from 0 to 1 at
            // 0.5 or 1.
            if (n % 3 == 0) p->Refresh(n % 2, mpb, true);
            else p->LitLerp(0, 1, (n % 3) * 0.5f, mpb, true);
            // The range runs through 1 to 5, so Tremble meets a changed lamp from one frame to the
            // next.
            lights[4]->range = 1.f + static_cast<float>(n % 5);
            p->Tremble(lights[4].get(), mpb);
        }
        StepFrames(1);
    };
    // Ten frames are enough to reach both Refresh indices, both blend factors and all five ranges
    // before counting starts, so first-use allocations stay out of the result.
    for (int n = 0; n < 10; ++n) frame(n);
    AllocationCount count;
    for (int n = 0; n < 300; ++n) frame(n);
    EXPECT_EQ(count.count(), 0);
}

// Setting by name looks the interned id up without making a string, however long the name.
TEST_F(PointLightAllocationTest, SettersByKnownNameAllocateNothing) {
    engine::MaterialPropertyBlock mpb;
    auto material = std::make_shared<engine::Material>("KZ9/Scene/Standard");
    const char* names[] = {"_MobileLightColor1", "_CustomLightRangeRsq", "_KZ9SecondLightColor", "_C"};
    // This first pass introduces the names and their entries; without it the counted loop would
    // include the cost of creating them.
    for (const char* n : names) {
        mpb.SetVector(n, glm::vec4(1));
        material->SetVector(n, glm::vec4(1));
        engine::Shader::SetGlobalVector(n, glm::vec4(1));
    }
    AllocationCount count;
    float sum = 0;
    for (int i = 0; i < 100; ++i)
        for (const char* n : names) {
            mpb.SetVector(n, glm::vec4(static_cast<float>(i)));
            material->SetColor(n, engine::Color(0, 0, 0, 1));
            engine::Shader::SetGlobalVector(n, glm::vec4(1));
            sum += mpb.GetVector(n).x + static_cast<float>(engine::PropertyToID(n));
        }
    EXPECT_EQ(count.count(), 0);
    // Using the sum keeps the reads from being idle. The vector reads alone add 4 * (0 + ... + 99)
    // = 19800, so values that were not stored would lower it.
    EXPECT_GT(sum, 0.f);
}

}  // namespace
}  // namespace kz9::test
