#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/gui/CanvasGroup.h"
#include "engine/gui/EventTrigger.h"
#include "engine/gui/GuiFixture.h"
#include "engine/gui/Image.h"

namespace kz9::test {
namespace {

using namespace engine;

// Records every event kind it receives, by name of the receiving object.
struct Recorder {
    std::vector<std::string> log;
    std::shared_ptr<EventTrigger> Attach(GameObject& go) {
        auto t = go.AddComponent<EventTrigger>();
        for (int k = 0; k < kEventTriggerTypeCount; ++k) {
            EventTrigger::Entry e;
            e.eventID = static_cast<EventTriggerType>(k);
            std::string who = go.name();
            e.callback += Delegate<void(BaseEventData&)>([this, who, k](BaseEventData&) {
                log.push_back(who + ":" + std::to_string(k));
            });
            t->triggers.push_back(std::move(e));
        }
        return t;
    }
    bool Has(const std::string& s) const { return std::find(log.begin(), log.end(), s) != log.end(); }
    int Count(const std::string& s) const { return static_cast<int>(std::count(log.begin(), log.end(), s)); }
};

class EventSystemTest : public GuiFixture {
protected:
    std::shared_ptr<GameObject> Target(const std::string& name, glm::vec2 pos, glm::vec2 size = {100, 100},
                                       const std::shared_ptr<GameObject>& parent = nullptr) {
        auto go = Ui(name, pos, size, parent);
        go->AddComponent<Image>();
        rec.Attach(*go);
        return go;
    }
    Recorder rec;
};

TEST_F(EventSystemTest, ClickGoesToTheTopmostGraphicWithItsKinds) {
    auto back = Target("Back", {0, 0}, {400, 400});
    auto front = Target("Front", {0, 0});  // created later: drawn on top
    events->Click(Centre(*front));
    EXPECT_TRUE(rec.Has("Front:0"));  // enter
    EXPECT_TRUE(rec.Has("Front:2"));  // down
    EXPECT_TRUE(rec.Has("Front:3"));  // up
    EXPECT_TRUE(rec.Has("Front:4"));  // click
    EXPECT_TRUE(rec.Has("Front:12")); // potential drag
    EXPECT_TRUE(rec.Has("Front:9"));  // select
    EXPECT_FALSE(rec.Has("Back:4"));
    EXPECT_FALSE(rec.Has("Back:2"));

    // Without hits the front lets the pointer through to the back.
    front->GetComponent<Image>()->raycastTarget = false;
    rec.log.clear();
    events->Click(Centre(*front));
    EXPECT_TRUE(rec.Has("Back:4"));
    EXPECT_TRUE(rec.Has("Front:10"));  // the old selection is left
    // A canvas group that does not block passes the pointer too, and a higher canvas order wins.
    front->GetComponent<Image>()->raycastTarget = true;
    front->AddComponent<CanvasGroup>()->blocksRaycasts = false;
    rec.log.clear();
    events->Click(Centre(*front));
    EXPECT_TRUE(rec.Has("Back:4"));
    EXPECT_FALSE(rec.Has("Front:4"));
}

TEST_F(EventSystemTest, ReleasingElsewhereIsNoClickAndChildrenBubbleToHandlers) {
    auto a = Target("A", {-200, 0});
    auto b = Target("B", {200, 0});
    events->PointerDown(-1, Centre(*a));
    events->PointerUp(-1, Centre(*b));
    EXPECT_TRUE(rec.Has("A:3"));  // the pressed object gets the release
    EXPECT_FALSE(rec.Has("A:4"));
    EXPECT_FALSE(rec.Has("B:4"));
    EXPECT_TRUE(rec.Has("A:1"));  // left A, entered B
    EXPECT_TRUE(rec.Has("B:0"));

    // A plain picture inside a handler passes the click up to it.
    auto parent = Target("Parent", {0, 300});
    auto child = Ui("Child", {0, 0}, {50, 50}, parent);
    child->AddComponent<Image>();
    rec.log.clear();
    events->Click(Centre(*child));
    EXPECT_TRUE(rec.Has("Parent:4"));
}

TEST_F(EventSystemTest, DragStartsPastTheThresholdAndDropsOnTheTarget) {
    auto src = Target("Src", {-200, 0});
    auto dst = Target("Dst", {200, 0});
    glm::vec2 from = Centre(*src);
    events->PointerDown(-1, from);
    events->PointerMove(-1, from + glm::vec2(5, 0));  // under the 10-pixel threshold
    EXPECT_FALSE(rec.Has("Src:13"));
    events->PointerMove(-1, from + glm::vec2(20, 0));
    EXPECT_EQ(rec.Count("Src:13"), 1);  // begin drag
    EXPECT_EQ(rec.Count("Src:5"), 1);   // drag
    events->PointerUp(-1, Centre(*dst));
    EXPECT_GE(rec.Count("Src:5"), 2);
    EXPECT_EQ(rec.Count("Dst:6"), 1);   // drop
    EXPECT_EQ(rec.Count("Src:14"), 1);  // end drag
    EXPECT_FALSE(rec.Has("Src:4"));     // a drag is no click
}

TEST_F(EventSystemTest, ScrollSelectionKeysAndTouchCount) {
    auto a = Target("A", {0, 0});
    events->Scroll(Centre(*a), {0, 3});
    EXPECT_TRUE(rec.Has("A:7"));
    events->Click(Centre(*a));
    ASSERT_EQ(events->currentSelectedGameObject(), a);
    events->Move(MoveDirection::Left);
    events->Submit();
    events->Cancel();
    Step();  // update-selected each frame
    EXPECT_TRUE(rec.Has("A:11"));
    EXPECT_TRUE(rec.Has("A:15"));
    EXPECT_TRUE(rec.Has("A:16"));
    EXPECT_TRUE(rec.Has("A:8"));

    for (int f = 0; f < 5; ++f) events->PointerDown(f, Centre(*a) + glm::vec2(f, 0));
    EXPECT_EQ(Device::touchCount(), 5);
    events->PointerUp(2, Centre(*a));
    EXPECT_EQ(Device::touchCount(), 4);
}

TEST_F(EventSystemTest, InactiveOrDisabledObjectsGetNothing) {
    auto a = Target("A", {0, 0});
    a->GetComponent<EventTrigger>()->set_enabled(false);
    events->Click(Centre(*a));
    EXPECT_TRUE(rec.log.empty());
    a->GetComponent<EventTrigger>()->set_enabled(true);
    a->SetActive(false);
    events->Click(Centre(*a));
    EXPECT_TRUE(rec.log.empty());
    EXPECT_EQ(events->RaycastTop(Centre(*a)), nullptr);
}

}  // namespace
}  // namespace kz9::test
