// The effect components allocate nothing per frame once running: spin, scroll, float, a delay and a
// move that have finished, a fire flicker and a UI-mask clip that follows its mask.
#include <gtest/gtest.h>

#include "CountingAllocator.h"

#include "engine/core/GameObject.h"
#include "engine/graphics/Light.h"
#include "engine/graphics/Material.h"
#include "engine/graphics/Mesh.h"
#include "engine/graphics/Renderer.h"
#include "engine/gui/Canvas.h"
#include "engine/gui/Mask.h"
#include "engine/gui/RectTransform.h"
#include "render/effects/EffectDelay.h"
#include "render/effects/EffectMaskRect.h"
#include "render/effects/EffectRotation.h"
#include "render/effects/EffectScroll.h"
#include "render/effects/EffectTranslate.h"
#include "render/effects/FireTremble.h"
#include "render/effects/FloatingObj.h"
#include "support/EngineTest.h"

namespace kz9::test {
namespace {

using engine::GameObject;

// Moves the mask a little every frame, as a scrolling list would.
struct Wobble : engine::Component {
    engine::RectTransform* rect = nullptr;
    int frame = 0;
    void Update() override { rect->set_anchoredPosition({static_cast<float>(++frame % 7), 0}); }
};

class EffectFrameAllocationTest : public EngineTest {};

TEST_F(EffectFrameAllocationTest, RunningEffectsAllocateNothingPerFrame) {
    auto fx = GameObject::Create("fx");
    fx->AddComponent<EffectRotation>()->Speed = {10, 20, 30};
    auto scroll = GameObject::Create("scroll");
    for (int i = 0; i < 4; ++i) GameObject::Create("part", scroll);
    scroll->AddComponent<EffectScroll>()->Speed = 2;
    GameObject::Create("float")->AddComponent<FloatingObj>()->offset = {1, 1, 0};
    GameObject::Create("delay")->AddComponent<EffectDelay>()->DelayTime = 0.1f;
    auto move = GameObject::Create("move")->AddComponent<EffectTranslate>();
    auto fire = GameObject::Create("fire");
    fire->SetActive(false);
    fire->AddComponent<engine::Light>()->type = engine::Light::Type::Point;
    fire->AddComponent<FireTremble>()->TrembleSeed = 1;
    fire->SetActive(true);

    auto canvas = GameObject::CreateWith<engine::RectTransform>("Canvas");
    canvas->AddComponent<engine::Canvas>();
    auto mask = GameObject::CreateWith<engine::RectTransform>("mask", canvas);
    mask->AddComponent<engine::RectMask2D>();
    mask->AddComponent<Wobble>()->rect = engine::RectOf(*mask);
    auto clipped = GameObject::Create("clipped", mask);
    clipped->SetActive(false);
    clipped->AddComponent<engine::MeshFilter>()->sharedMesh = engine::Mesh::Quad();
    clipped->AddComponent<engine::MeshRenderer>()->set_sharedMaterial(std::make_shared<engine::Material>("KZ9/Particles/AlphaBlend"));
    clipped->AddComponent<EffectMaskRect>()->UpdateMask = true;
    clipped->SetActive(true);
    // The render step lists the enabled renderers every frame (its own cost, not the effects'): the
    // clipped renderer is switched off, and the clip still writes its bound.
    clipped->GetComponent<engine::Renderer>()->set_enabled(false);

    StepFrames(120);
    AllocationCount count;
    StepFrames(1000);
    EXPECT_EQ(count.count(), 0);
    EXPECT_TRUE(move->IsDone());
    engine::MaterialPropertyBlock b;
    clipped->GetComponent<engine::Renderer>()->GetPropertyBlock(b);
    EXPECT_NE(b.GetVector("_Bound"), glm::vec4(0)) << "the clip followed its mask";
}

}  // namespace
}  // namespace kz9::test
