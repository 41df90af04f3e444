/*
 * Drags across linked scroll views and checks how far each content moved and that no view is left
 * dragging. View builds the views, ParentScroll links one to the next, and a drag that starts on
 * one view is passed along these links. The tests cover two nested views, longer chains and loops,
 * and a parent that was destroyed.
 */
#include <gtest/gtest.h>

#include "engine/gui/GuiFixture.h"
#include "engine/gui/Image.h"
#include "ui/layout/ChildScrollRect.h"

namespace kz9::test {
namespace {

using namespace engine;

class ChildScrollRectTest : public GuiFixture {
protected:
    // A view with a picture (so it takes the pointer) and a content rectangle hung from its top.
    template <class S>
    std::shared_ptr<S> View(const std::string& name, glm::vec2 pos, glm::vec2 size, glm::vec2 contentSize,
                            const std::shared_ptr<GameObject>& parent = nullptr) {
        auto view = Ui(name, pos, size, parent);
        view->AddComponent<Image>();
        auto content = Ui(name + " Content", {0, 0}, contentSize, view);
        auto* c = RectOf(*content);
        // Anchors and pivot both lie at the top centre, so the content starts at (0, 0) and its
        // anchored position reads directly as the distance scrolled.
        c->set_anchorMin({0.5f, 1});
        c->set_anchorMax({0.5f, 1});
        c->set_pivot({0.5f, 1});
        c->set_anchoredPosition({0, 0});
        auto s = view->AddComponent<S>();
        s->content = c;
        // Without limits the content follows the pointer one to one. Other movement types could
        // hold it back and change the expected distances.
        s->movementType = ScrollRect::MovementType::Unrestricted;
        return s;
    }
};

// One diagonal drag is split by axis: the inner view takes the -100 sideways and the outer one the
// 80 upward, as each has its other axis switched off.
TEST_F(ChildScrollRectTest, NestedViewsBothFollowOneDrag) {
    auto outer = View<ScrollRect>("Outer", {0, 0}, {400, 400}, {400, 1200});
    outer->horizontal = false;
    auto inner = View<ChildScrollRect>("Inner", {0, -100}, {400, 200}, {1200, 200}, outer->content->gameObjectPtr());
    inner->vertical = false;
    inner->ParentScroll = outer;

    glm::vec2 p = Centre(inner->gameObject());
    events->Drag(p, p + glm::vec2(-100, 80));
    EXPECT_NEAR(inner->content->anchoredPosition().x, -100, 1e-3);  // the inner list scrolls sideways
    EXPECT_NEAR(inner->content->anchoredPosition().y, 0, 1e-3);
    EXPECT_NEAR(outer->content->anchoredPosition().y, 80, 1e-3);  // the page scrolls down
    EXPECT_NEAR(outer->content->anchoredPosition().x, 0, 1e-3);
    EXPECT_FALSE(inner->dragging());
    EXPECT_FALSE(outer->dragging());  // the end of the drag reached the parent too

    // Without a parent it is an ordinary scroll view.
    inner->ParentScroll = nullptr;
    // The first drag moved the page and the inner view on it, so the centre is taken again. The
    // outer content then stays at 80: being an ancestor is not enough without the link.
    p = Centre(inner->gameObject());
    events->Drag(p, p + glm::vec2(-50, 60));
    EXPECT_NEAR(inner->content->anchoredPosition().x, -150, 1e-3);
    EXPECT_NEAR(outer->content->anchoredPosition().y, 80, 1e-3);
}

// With parents {1, 2, 1} the drag goes through 0, 1 and 2 and then meets 1 again. Comparing with
// the starting view alone would never stop there, so every view already visited has to be
// remembered.
TEST_F(ChildScrollRectTest, ChainsPassOnAndCyclesStopAtTheFirstRepeat) {
    struct Case {
        const char* what;
        // Parent of views 0, 1 and 2 by index; -1 none. The drag starts on view 0.
        int parents[3];
        bool moved[3];
    };
    const Case cases[] = {
        {"a chain of three", {1, 2, -1}, {true, true, true}},
        {"two views pointing at each other", {1, 0, -1}, {true, true, false}},
        {"a view that is its own parent", {0, -1, -1}, {true, false, false}},
        {"a loop further up", {1, 2, 1}, {true, true, true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::shared_ptr<ChildScrollRect> views[3];
        // The views are 300 high and 500 apart, so the pointer is over view 0 only.
        for (int i = 0; i < 3; ++i) views[i] = View<ChildScrollRect>("V" + std::to_string(i), {0, -500.f * i}, {300, 300}, {300, 900});
        // Links are set in a second pass because a parent may have a higher index than its child.
        for (int i = 0; i < 3; ++i) views[i]->ParentScroll = c.parents[i] < 0 ? nullptr : views[c.parents[i]];
        glm::vec2 p = Centre(views[0]->gameObject());
        events->Drag(p, p + glm::vec2(0, 70));
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(i);
            EXPECT_NEAR(views[i]->content->anchoredPosition().y, c.moved[i] ? 70 : 0, 1e-3);
            EXPECT_FALSE(views[i]->dragging());
        }
        // The next case builds its views in the same places, so these have to be gone by then.
        for (auto& v : views) DestroyImmediate(v->gameObjectPtr());
    }
}

// The outer view is linked but is not an ancestor here, so destroying it leaves the inner view
// alive to take the drag alone.
TEST_F(ChildScrollRectTest, DestroyedParentIsSkipped) {
    auto outer = View<ScrollRect>("Outer", {0, 500}, {300, 300}, {300, 900});
    auto inner = View<ChildScrollRect>("Inner", {0, -300}, {300, 300}, {300, 900});
    inner->ParentScroll = outer;
    DestroyImmediate(outer->gameObjectPtr());
    glm::vec2 p = Centre(inner->gameObject());
    events->Drag(p, p + glm::vec2(0, 40));
    EXPECT_NEAR(inner->content->anchoredPosition().y, 40, 1e-3);
}

}  // namespace
}  // namespace kz9::test
