// Effect components that change materials: fades, material switches, static batches at creation.
#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/graphics/Material.h"
#include "engine/graphics/Mesh.h"
#include "engine/graphics/Renderer.h"
#include "engine/graphics/Shader.h"
#include "render/effects/ChangeMaterial.h"
#include "render/effects/StaticBatching.h"
#include "render/effects/TweenAlpha.h"
#include "support/EngineTest.h"

namespace kz9::test {
namespace {

using engine::GameObject;
using engine::Material;

// Runs the material-changing effect components on small quads and checks the materials and
// renderers afterwards. Mat makes a named material and Drawn puts a list of them on a renderer;
// the tests keep the same shared pointers, so a change a component makes to a shared material is
// visible directly. The fades follow a fixed order: Init collects materials and swaps shaders,
// SetData gives speed and target, Update runs after each frame step, and Dispose puts the shaders
// back. Material switches and static batches are checked straight after the call or activation
// that causes them.
class EffectMaterialTest : public EngineTest {
public:
    static std::shared_ptr<Material> Mat(const char* shader, const char* name) {
        auto m = std::make_shared<Material>(shader);
        m->set_name(name);
        return m;
    }
    // The materials are assigned as shared ones, so two objects given the same pointer really use
    // one material.
    static std::shared_ptr<GameObject> Drawn(const char* name, std::vector<std::shared_ptr<Material>> mats,
                                             const std::shared_ptr<GameObject>& parent = nullptr) {
        auto go = GameObject::Create(name, parent);
        go->AddComponent<engine::MeshFilter>()->sharedMesh = engine::Mesh::Quad();
        go->AddComponent<engine::MeshRenderer>()->sharedMaterials = std::move(mats);
        return go;
    }
};

// The UI's particle shaders are the scene's under their own names: same blend, own name, and the
// capture tool still swaps them for its capture variants.
TEST_F(EffectMaterialTest, UiParticleShadersDrawAsTheSceneParticles) {
    struct Case {
        const char* ui;
        const char* scene;
        engine::RenderState::Blend blend;
    };
    for (const Case& c : {Case{"Hidden/KZ9/Particles/UI/Additive", "KZ9/Particles/Additive", engine::RenderState::Blend::Add},
                          Case{"Hidden/KZ9/Particles/UI/AlphaBlend", "KZ9/Particles/AlphaBlend", engine::RenderState::Blend::Alpha}}) {
        SCOPED_TRACE(c.ui);
        auto ui = engine::Shader::Find(c.ui);
        auto scene = engine::Shader::Find(c.scene);
        // Stops here if either shader is missing, because the lines below dereference both.
        ASSERT_TRUE(ui && scene);
        EXPECT_EQ(ui->name(), c.ui);
        EXPECT_NE(ui, scene);
        EXPECT_EQ(ui->state().blend, c.blend);
        EXPECT_EQ(scene->state().blend, c.blend);
    }
}

TEST_F(EffectMaterialTest, TweenAlphaFadesToTheTargetExactlyAndSwapsShadersBack) {
    auto standard = Mat("KZ9/Scene/Standard", "stone");
    standard->SetColor("_Color", {0.2f, 0.4f, 0.6f, 1});
    auto cutout = Mat("KZ9/Scene/Cutout", "leaves");
    auto other = Mat("KZ9/UI/Default", "ui");
    auto root = GameObject::Create("fade");
    Drawn("a", {standard, cutout}, root);
    // The stone material is now on two renderers. When the fade meets it a second time it already
    // has its blend shader, so that one must not be remembered as the shader to restore.
    Drawn("b", {standard, other}, root);

    TweenAlpha tween;
    tween.Init(root);
    EXPECT_EQ(tween.materialCount(), 4u) << "once per use";
    EXPECT_EQ(standard->shaderName(), "Hidden/KZ9/Scene/StandardBlend");
    EXPECT_EQ(cutout->shaderName(), "Hidden/KZ9/Scene/CutoutBlend");
    // This shader is left as it is, yet its material still counts among the four.
    EXPECT_EQ(other->shaderName(), "KZ9/UI/Default");
    EXPECT_EQ(standard->renderQueue, 3000) << "drawn with the transparent objects while fading";

    // Alpha falls by 2 per second from 1 to 0, which takes 0.5 s.
    tween.SetData(2, 0);
    int frames = 0;
    bool done = false;
    // Time is stepped before Update so that each call has a frame to advance by; the limit of 100
    // ends the loop if the fade never finishes.
    while (!done && frames < 100) {
        StepFrames(1);
        done = tween.Update();
        ++frames;
    }
    EXPECT_TRUE(done);
    EXPECT_NEAR(frames * kFrameTime, 0.5, kFrameTime + 1e-9);
    // Compared without tolerance: the last step has to land on the target, not beside or beyond
    // it.
    EXPECT_EQ(tween.current(), 0.f);
    EXPECT_EQ(standard->GetColor("_Color").a, 0.f);
    EXPECT_FLOAT_EQ(standard->GetColor("_Color").g, 0.4f) << "only the alpha changes";
    EXPECT_EQ(cutout->GetColor("_Color").a, 0.f);
    EXPECT_FLOAT_EQ(cutout->GetColor("_Color").r, 1.f) << "an unset colour starts from the shader's";
    EXPECT_TRUE(tween.Update()) << "at the target";

    tween.Dispose();
    EXPECT_EQ(standard->shaderName(), "KZ9/Scene/Standard") << "a material used twice gets its own shader back";
    EXPECT_EQ(cutout->shaderName(), "KZ9/Scene/Cutout");
    EXPECT_EQ(standard->renderQueue, 2000);
}

TEST_F(EffectMaterialTest, TweenAlphaRestoresShadersWhenTheObjectDiesMidFade) {
    auto standard = Mat("KZ9/Scene/Standard", "stone");
    {
        TweenAlpha tween;
        auto root = GameObject::Create("fade");
        Drawn("a", {standard}, root);
        tween.Init(root);
        tween.SetData(1, 0);
        StepFrames(3);
        tween.Update();
        // Destruction is deferred, so frames are stepped until the object counts as nil while the
        // local pointer still holds it. Dispose then has to reach the materials without going
        // through the object.
        engine::Destroy(root);
        StepFrames(2);
        EXPECT_TRUE(engine::IsNil(root));
        tween.Dispose();
        EXPECT_EQ(standard->shaderName(), "KZ9/Scene/Standard");
        // Puts the blend shader on by hand as a marker: a second restore would turn it back to the
        // standard one.
        standard->set_shader(engine::Shader::Find("Hidden/KZ9/Scene/StandardBlend"));
        tween.Dispose();  // a second dispose swaps nothing
        EXPECT_EQ(standard->shaderName(), "Hidden/KZ9/Scene/StandardBlend");
    }
    auto again = Mat("KZ9/Scene/Standard", "again");
    {
        // Locals are destroyed in reverse order, so the root pointer is released first and the
        // fade's destructor restores the shader afterwards.
        TweenAlpha tween;
        auto root = GameObject::Create("fade2");
        Drawn("a", {again}, root);
        tween.Init(root);
    }  // dropped without Dispose
    EXPECT_EQ(again->shaderName(), "KZ9/Scene/Standard");
}

TEST_F(EffectMaterialTest, TweenAlphaFadesBackUp) {
    auto m = Mat("KZ9/Scene/Standard", "m");
    auto root = GameObject::Create("fade");
    Drawn("a", {m}, root);
    TweenAlpha tween;
    tween.Init(root);
    // At 100 per second one frame of 1/60 s would move alpha by about 1.67, more than the whole
    // range, so the fade reaches 0 in a single update.
    tween.SetData(100, 0);
    StepFrames(1);
    ASSERT_TRUE(tween.Update());
    tween.SetData(3, 1);
    StepFrames(1);
    EXPECT_FALSE(tween.Update());
    // One frame at speed 3 gives 3 / 60 = 0.05, which shows the new fade starts from the 0 the
    // last one ended at.
    EXPECT_NEAR(m->GetColor("_Color").a, 3 * kFrameTime, 1e-5);
    // Starts at 1 because a frame of this fade has already run; the full rise takes 1/3 s, about
    // 20 frames.
    int frames = 1;
    bool done = false;
    while (!done && frames < 100) {
        StepFrames(1);
        ++frames;
        done = tween.Update();
    }
    EXPECT_EQ(m->GetColor("_Color").a, 1.f);
    EXPECT_NEAR(frames * kFrameTime, 1.0 / 3, kFrameTime + 1e-9);
}

TEST_F(EffectMaterialTest, ChangeMaterialPicksByIndexAndIgnoresBadOnes) {
    auto a = Mat("KZ9/Scene/Standard", "a"), b = Mat("KZ9/Scene/Standard", "b"), c = Mat("KZ9/Scene/Standard", "c");
    auto start = Mat("KZ9/Scene/Standard", "start");
    struct Case {
        std::vector<std::shared_ptr<Material>> list;
        int idx;
        std::shared_ptr<Material> want;
    };
    // An index past the end falls back to the first material, while a negative index or an empty
    // list leaves the renderer as it was.
    const Case cases[] = {
        {{a, b, c}, 1, b},
        {{a, b, c}, 2, c},
        {{a, b, c}, 3, a},
        {{a, b, c}, 5, a},
        {{a, b, c}, -1, start},
        {{}, 0, start},
        {{}, 4, start},
    };
    for (const Case& k : cases) {
        // A fresh object for each case, so an ignored index is seen as the starting material and
        // not as the result of the case before.
        auto go = Drawn("switch", {start});
        auto change = go->AddComponent<ChangeMaterial>();
        change->Materials = k.list;
        change->Change(k.idx);
        EXPECT_EQ(go->GetComponent<engine::Renderer>()->sharedMaterial(), k.want)
            << "index " << k.idx << " of " << k.list.size();
    }
    auto bare = GameObject::Create("no renderer");
    auto change = bare->AddComponent<ChangeMaterial>();
    change->Materials = {a};
    // Passes by returning: without a renderer the call must not dereference one.
    change->Change(0);  // nothing to change
}

TEST_F(EffectMaterialTest, StaticBatchingCombinesItsObjectsUnderItselfAtCreation) {
    auto mat = Mat("KZ9/Scene/Standard", "rock");
    auto lone = Mat("KZ9/Scene/Standard", "lone");
    auto scenery = GameObject::Create("scenery");
    // This one is found through its parent, which has no renderer of its own, while r2 is listed
    // directly.
    auto r1 = Drawn("r1", {mat}, scenery);
    r1->transform().set_position({-2, 0, 0});
    auto r2 = Drawn("r2", {mat});
    r2->transform().set_position({2, 0, 0});
    auto solo = Drawn("solo", {lone});

    auto root = GameObject::Create("batchRoot");
    // Lifted to y 5, away from the rocks, so a batch that simply inherited the root's position
    // would be drawn 5 units too high.
    root->transform().set_position({0, 5, 0});
    // Inactive until the list is filled, because batches are made when the component is created.
    root->SetActive(false);
    auto batching = root->AddComponent<StaticBatching>();
    batching->gos = {scenery, r2, solo};
    root->SetActive(true);

    ASSERT_EQ(batching->batches().size(), 1u) << "one batch per material shared by two or more";
    auto batch = batching->batches()[0];
    EXPECT_EQ(batch->transform().parent(), &root->transform());
    // The originals stop drawing once the batch draws them, otherwise each would appear twice; the
    // lone one has no batch and must go on drawing.
    EXPECT_TRUE(r1->GetComponent<engine::Renderer>()->forceRenderingOff);
    EXPECT_TRUE(r2->GetComponent<engine::Renderer>()->forceRenderingOff);
    EXPECT_FALSE(solo->GetComponent<engine::Renderer>()->forceRenderingOff);
    // The combined renderer covers both originals where they stood.
    const auto bounds = batch->GetComponent<engine::Renderer>()->bounds();
    // The unit quads stand at x -2 and 2 and reach half a unit further, so the batch spans -2.5 to
    // 2.5.
    EXPECT_NEAR(bounds.min().x, -2.5f, 1e-4f);
    EXPECT_NEAR(bounds.max().x, 2.5f, 1e-4f);
    EXPECT_NEAR(bounds.center.y, 0.f, 1e-4f);

    auto none = GameObject::Create("empty")->AddComponent<StaticBatching>();
    EXPECT_TRUE(none->batches().empty());
}

}  // namespace
}  // namespace kz9::test
