// Effects clipped to the UI masks above them: the "_Bound" rectangle each renderer below gets.
#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "engine/graphics/Material.h"
#include "engine/graphics/Mesh.h"
#include "engine/graphics/Renderer.h"
#include "engine/gui/GuiFixture.h"
#include "engine/gui/Mask.h"
#include "render/effects/EffectMaskRect.h"

namespace kz9::test {
namespace {

using engine::GameObject;

// Builds effects under UI masks and compares the "_Bound" vector stored on their renderers with
// rectangles worked out by hand. Effect makes the object, Bound reads the vector back as xMin,
// xMax, yMin, yMax, and World turns a canvas rectangle into the same order in world space. The
// bound is calculated when the effect is activated, so masks have to be in place before Effect is
// called. Later changes to a mask show up through a frame step with UpdateMask, ReInit or a new
// enable.
class EffectMaskRectTest : public GuiFixture {
public:
    // An effect (a quad renderer, and one more on an inactive child) under `parent`.
    std::shared_ptr<GameObject> Effect(const std::shared_ptr<GameObject>& parent, bool updateMask) {
        // Kept inactive while it is assembled, so UpdateMask and the renderers are set before
        // activation starts the component.
        auto fx = GameObject::Create("fx", parent);
        fx->SetActive(false);
        for (auto& go : {fx, GameObject::Create("spark", fx)}) {
            go->AddComponent<engine::MeshFilter>()->sharedMesh = engine::Mesh::Quad();
            go->AddComponent<engine::MeshRenderer>()->set_sharedMaterial(std::make_shared<engine::Material>("KZ9/Particles/AlphaBlend"));
        }
        fx->transform().GetChild(0).gameObject().SetActive(false);
        engine::MaterialPropertyBlock mine;
        // An unrelated value set beforehand shows whether writing "_Bound" replaces the whole
        // property block or merges into it.
        mine.SetFloat("_Other", 7);
        fx->GetComponent<engine::Renderer>()->SetPropertyBlock(mine);
        fx->AddComponent<EffectMaskRect>()->UpdateMask = updateMask;
        fx->SetActive(true);
        return fx;
    }
    static glm::vec4 Bound(const GameObject& go) {
        engine::MaterialPropertyBlock b;
        go.GetComponent<engine::Renderer>()->GetPropertyBlock(b);
        return b.GetVector("_Bound");
    }
    // The expected bound of a rectangle given in the root canvas's space.
    glm::vec4 World(float xMin, float xMax, float yMin, float yMax) const {
        // Two opposite corners are enough as long as the canvas is not rotated, because the bound
        // is an axis-aligned rectangle.
        const glm::vec3 lo = canvasGo->transform().TransformPoint({xMin, yMin, 0});
        const glm::vec3 hi = canvasGo->transform().TransformPoint({xMax, yMax, 0});
        return {lo.x, hi.x, lo.y, hi.y};
    }
};

void ExpectNear(glm::vec4 got, glm::vec4 want) {
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(got[i], want[i], 1e-3f) << "component " << i;
}

TEST_F(EffectMaskRectTest, NestedMasksOverlappingByHalfGiveTheirIntersection) {
    auto outer = Ui("outer", {0, 0}, {100, 100});
    outer->AddComponent<engine::Mask>();
    // The outer mask spans x -50 to 50 and the inner one 0 to 100, so they share 0 to 50; in y
    // both span -50 to 50. One is a Mask and the other a RectMask2D, so both kinds must count.
    auto inner = Ui("inner", {50, 0}, {100, 100}, outer);
    inner->AddComponent<engine::RectMask2D>();
    auto fx = Effect(inner, false);

    const glm::vec4 b = Bound(*fx);
    ExpectNear(b, World(0, 50, -50, 50));
    // The vector holds xMin, xMax, yMin, yMax, so y - x is the width and w - z the height.
    EXPECT_NEAR(b.y - b.x, 50, 1e-3f);
    EXPECT_NEAR(b.w - b.z, 100, 1e-3f);
    ExpectNear(Bound(fx->transform().GetChild(0).gameObject()), b);  // inactive renderers too
    engine::MaterialPropertyBlock kept;
    fx->GetComponent<engine::Renderer>()->GetPropertyBlock(kept);
    EXPECT_EQ(kept.GetFloat("_Other"), 7.f) << "the renderer's own values stay";
    EXPECT_TRUE(fx->GetComponent<EffectMaskRect>()->isClipping());
}

TEST_F(EffectMaskRectTest, DisjointMasksGiveTheZeroRectangle) {
    auto outer = Ui("outer", {0, 0}, {100, 100});
    outer->AddComponent<engine::RectMask2D>();
    // This spans x 100 to 200, clear of the outer mask's right edge at 50.
    auto inner = Ui("inner", {150, 0}, {100, 100}, outer);
    inner->AddComponent<engine::RectMask2D>();
    auto fx = Effect(inner, false);
    const auto r = fx->GetComponent<EffectMaskRect>()->lastRect();
    EXPECT_EQ(r, engine::Rect{});
    ExpectNear(Bound(*fx), World(0, 0, 0, 0));
}

TEST_F(EffectMaskRectTest, WithoutMasksOrCanvasNothingIsClipped) {
    auto plain = Effect(Ui("holder"), false);
    EXPECT_FALSE(plain->GetComponent<EffectMaskRect>()->isClipping());
    engine::MaterialPropertyBlock b;
    plain->GetComponent<engine::Renderer>()->GetPropertyBlock(b);
    // Looks for the property itself, because a stored bound of any value would still be handed to
    // the shader.
    EXPECT_FALSE(b.properties().Has(engine::PropertyToID("_Bound")));
    auto outside = Effect(GameObject::Create("world"), false);
    EXPECT_FALSE(outside->GetComponent<EffectMaskRect>()->isClipping());
}

TEST_F(EffectMaskRectTest, MovingMasksAreFollowedOnlyWithUpdateMask) {
    auto mask = Ui("mask", {0, 0}, {100, 100});
    mask->AddComponent<engine::RectMask2D>();
    auto follows = Effect(mask, true);
    auto sharer = Effect(mask, true);
    auto still = Effect(mask, false);
    Step();
    // The edges move with the centre: x becomes -50 + 30 = -20 to 80, y becomes -50 + 20 = -30 to
    // 70.
    engine::RectOf(*mask)->set_anchoredPosition({30, 20});
    Step();
    ExpectNear(Bound(*follows), World(-20, 80, -30, 70));
    ExpectNear(Bound(*sharer), World(-20, 80, -30, 70));  // a mask shared by two effects moves both
    // Still the rectangle from activation, although two frames have passed.
    ExpectNear(Bound(*still), World(-50, 50, -50, 50));

    // A resize without a move must be noticed too: around the centre x 30, a width of 40 gives 10
    // to 50.
    engine::RectOf(*mask)->set_sizeDelta({40, 100});
    Step();
    ExpectNear(Bound(*follows), World(10, 50, -30, 70));
    // A re-initialisation picks up what a non-following effect missed.
    still->GetComponent<EffectMaskRect>()->ReInit();
    ExpectNear(Bound(*still), World(10, 50, -30, 70));
}

TEST_F(EffectMaskRectTest, ALaterEnableRecalculates) {
    auto mask = Ui("mask", {0, 0}, {100, 100});
    mask->AddComponent<engine::RectMask2D>();
    auto fx = Effect(mask, false);
    auto effect = fx->GetComponent<EffectMaskRect>();
    effect->set_enabled(false);
    engine::RectOf(*mask)->set_anchoredPosition({10, 0});
    // With UpdateMask off and no frame stepped, only the enable itself can bring in the new
    // position.
    effect->set_enabled(true);
    ExpectNear(Bound(*fx), World(-40, 60, -50, 50));
}

TEST_F(EffectMaskRectTest, IntersectionOfRectangles) {
    using engine::Rect;
    // Rectangles are x, y, width, height: in the first case 0 to 100 and 50 to 150 overlap from 50
    // to 100, giving x 50 and width 50.
    struct Case { Rect a, b, want; };
    const Case cases[] = {
        {{0, 0, 100, 100}, {50, 0, 100, 100}, {50, 0, 50, 100}},
        {{0, 0, 100, 100}, {25, 25, 10, 10}, {25, 25, 10, 10}},
        {{0, 0, 100, 100}, {100, 0, 10, 10}, {}},   // touching edges: empty
        {{0, 0, 100, 100}, {0, 200, 100, 100}, {}}, // apart in y only
    };
    // Both argument orders are tried, since the intersection must not depend on which mask comes
    // first.
    for (const Case& c : cases) {
        EXPECT_EQ(EffectMaskRect::Intersect(c.a, c.b), c.want);
        EXPECT_EQ(EffectMaskRect::Intersect(c.b, c.a), c.want);
    }
}

}  // namespace
}  // namespace kz9::test
