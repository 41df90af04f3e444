/*
 * Checks how anchors, pivot, size and anchored position combine into a rectangle, by comparing
 * world corners with hand-computed ones. Objects are built under the fixture's canvas, whose
 * centre is at (540, 960), and their setters show on the next read without a frame. The root
 * canvas differs: the tests run Step before reading screen and scaler changes. Corners are indexed
 * clockwise from the lower-left, so 0 and 2 span the rectangle.
 */
#include <gtest/gtest.h>

#include "engine/gui/CanvasScaler.h"
#include "engine/gui/GuiFixture.h"

namespace kz9::test {
namespace {

using engine::RectOf;
using engine::RectTransform;

using RectTransformTest = GuiFixture;

TEST_F(RectTransformTest, RootCanvasCoversTheScreenAndScalerScalesIt) {
    auto* root = RectOf(*canvasGo);
    EXPECT_EQ(root->rect().size(), glm::vec2(1080, 1920));
    auto corners = root->GetWorldCorners();
    EXPECT_EQ(glm::vec2(corners[0]), glm::vec2(0, 0));
    EXPECT_EQ(glm::vec2(corners[2]), glm::vec2(1080, 1920));

    // A 1080 x 2400 screen matched on width against 1080 x 1920 keeps scale 1 and gets taller.
    engine::Device::Profile().screenHeight = 2400;
    auto scaler = canvasGo->AddComponent<engine::CanvasScaler>();
    scaler->uiScaleMode = engine::CanvasScaler::ScaleMode::ScaleWithScreenSize;
    scaler->referenceResolution = {1080, 1920};
    scaler->matchWidthOrHeight = 0;
    // The new screen size and scaler settings are applied during this frame; the width ratio 1080
    // / 1080 gives scale 1.
    Step();
    EXPECT_FLOAT_EQ(canvas->scaleFactor(), 1.f);
    EXPECT_EQ(root->rect().size(), glm::vec2(1080, 2400));
    // Matched on height, a 2160 x 3840 screen doubles the scale but keeps the design size.
    engine::Device::Profile().screenWidth = 2160;
    engine::Device::Profile().screenHeight = 3840;
    scaler->matchWidthOrHeight = 1;
    // The height ratio 3840 / 1920 gives scale 2, so the rect is 2160 / 2 by 3840 / 2 in design
    // units while world corners stay in pixels.
    Step();
    EXPECT_FLOAT_EQ(canvas->scaleFactor(), 2.f);
    EXPECT_EQ(root->rect().size(), glm::vec2(1080, 1920));
    EXPECT_EQ(glm::vec2(root->GetWorldCorners()[2]), glm::vec2(2160, 3840));
}

TEST_F(RectTransformTest, AnchorsPivotAndSizeGiveTheRectangle) {
    struct Case {
        const char* what;
        glm::vec2 aMin, aMax, pivot, sizeDelta, pos;
        glm::vec2 worldMin, worldMax;  // in a 1000 x 500 parent whose lower-left corner is at (40, 710)
    };
    // Stretched case: the anchors span the parent, so sizeDelta adds to its size, 1000 - 20 = 980
    // by 500 - 10 = 490. Top-left case: the anchor is (40, 1210), the position puts the pivot at
    // (50, 1190), and the rectangle extends 200 right and 100 down from there.
    const Case cases[] = {
        {"centred", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {100, 50}, {0, 0}, {490, 935}, {590, 985}},
        {"stretched with insets", {0, 0}, {1, 1}, {0.5f, 0.5f}, {-20, -10}, {0, 0}, {50, 715}, {1030, 1205}},
        {"top-left pivot at the top-left corner", {0, 1}, {0, 1}, {0, 1}, {200, 100}, {10, -20}, {50, 1090}, {250, 1190}},
        {"full width, 30 high at the bottom", {0, 0}, {1, 0}, {0.5f, 0}, {0, 30}, {0, 5}, {40, 715}, {1040, 745}},
        {"right edge, pivot right", {1, 0.5f}, {1, 0.5f}, {1, 0.5f}, {80, 80}, {-5, 0}, {955, 920}, {1035, 1000}},
    };
    auto parent = Ui("Parent", {0, 0}, {1000, 500});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto go = Ui("Child", {0, 0}, {10, 10}, parent);
        auto* r = RectOf(*go);
        r->set_anchorMin(c.aMin);
        r->set_anchorMax(c.aMax);
        r->set_pivot(c.pivot);
        r->set_sizeDelta(c.sizeDelta);
        // Has to follow set_pivot, which rewrites the anchored position to hold the rectangle
        // still: on the 10 x 10 child, (10, -20) set earlier would become (5, -15) in the top-left
        // case.
        r->set_anchoredPosition(c.pos);
        auto w = r->GetWorldCorners();
        EXPECT_NEAR(w[0].x, c.worldMin.x, 1e-3);
        EXPECT_NEAR(w[0].y, c.worldMin.y, 1e-3);
        EXPECT_NEAR(w[2].x, c.worldMax.x, 1e-3);
        EXPECT_NEAR(w[2].y, c.worldMax.y, 1e-3);
        EXPECT_EQ(r->anchoredPosition(), c.pos);
        engine::DestroyImmediate(go);
    }
}

TEST_F(RectTransformTest, ResizingAParentKeepsChildrenAnchored) {
    auto parent = Ui("Parent", {0, 0}, {400, 200});
    auto stretched = Ui("Stretched", {0, 0}, {0, 0}, parent);
    RectOf(*stretched)->Stretch();
    auto corner = Ui("Corner", {0, 0}, {20, 20}, stretched);
    auto* c = RectOf(*corner);
    c->set_anchorMin({1, 1});
    c->set_anchorMax({1, 1});
    c->set_anchoredPosition({-10, -10});

    // Only the outermost rectangle is resized; the corner object has to follow through the
    // stretched one between them.
    RectOf(*parent)->set_sizeDelta({800, 600});
    EXPECT_EQ(RectOf(*stretched)->rect().size(), glm::vec2(800, 600));
    EXPECT_EQ(c->anchoredPosition(), glm::vec2(-10, -10));
    // Still 10 units inside the parent's top-right corner, which moved.
    auto w = c->GetWorldCorners();
    // Canvas centre, half the new width, the inset and half the object's own width: its right edge
    // meets the parent's at 940.
    EXPECT_NEAR(w[2].x, 540 + 400 - 10 + 10, 1e-3);
    EXPECT_NEAR(w[2].y, 960 + 300 - 10 + 10, 1e-3);

    // The 3D form keeps z apart from the plane position.
    c->set_anchoredPosition3D({1, 2, -30});
    EXPECT_EQ(c->anchoredPosition3D(), glm::vec3(1, 2, -30));
    EXPECT_EQ(c->localPosition().z, -30);
}

TEST_F(RectTransformTest, PivotChangesKeepTheRectangleInPlace) {
    auto go = Ui("Box", {30, 40}, {100, 60});
    auto* r = RectOf(*go);
    auto before = r->GetWorldCorners();
    r->set_pivot({0, 0});
    auto after = r->GetWorldCorners();
    for (int i = 0; i < 4; ++i) EXPECT_EQ(before[i], after[i]);
    // The pivot moved by half the size, (-50, -30), from (30, 40).
    EXPECT_EQ(r->anchoredPosition(), glm::vec2(-20, 10));
}

TEST_F(RectTransformTest, InsetFromParentEdgeAndOffsets) {
    auto parent = Ui("Parent", {0, 0}, {300, 200});
    auto go = Ui("Cell", {0, 0}, {10, 10}, parent);
    auto* r = RectOf(*go);
    // Each call sets inset and size on one axis, so the second must leave the left inset and width
    // alone.
    r->SetInsetAndSizeFromParentEdge(RectTransform::Edge::Left, 15, 50);
    r->SetInsetAndSizeFromParentEdge(RectTransform::Edge::Top, 25, 40);
    auto p = RectOf(*parent)->GetWorldCorners();
    auto w = r->GetWorldCorners();
    EXPECT_NEAR(w[1].x - p[1].x, 15, 1e-3);  // left inset
    EXPECT_NEAR(p[1].y - w[1].y, 25, 1e-3);  // top inset
    EXPECT_NEAR(w[2].x - w[0].x, 50, 1e-3);
    EXPECT_NEAR(w[2].y - w[0].y, 40, 1e-3);

    r->Stretch();
    // Offsets are measured from the anchors, which Stretch has put on the parent's corners; a
    // positive minimum and a negative maximum both shrink the rectangle.
    r->set_offsetMin({10, 20});
    r->set_offsetMax({-30, -40});
    EXPECT_EQ(r->rect().size(), glm::vec2(300 - 40, 200 - 60));
    EXPECT_EQ(r->offsetMin(), glm::vec2(10, 20));
    EXPECT_EQ(r->offsetMax(), glm::vec2(-30, -40));
}

}  // namespace
}  // namespace kz9::test
