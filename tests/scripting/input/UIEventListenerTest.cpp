/*
 * Sends clicks, drags and scrolls to a UI object and compares the exact order in which its
 * listener reports them. The fixture creates the target and its listener with the sound "pop", and
 * the sound hook and the handlers write to one shared log, so the place of the sound in the
 * sequence is checked too. Handlers come in two forms: typed ones for the kinds the listener
 * handles itself, and raw entries keyed by event number for the rest.
 */
#include <gtest/gtest.h>

#include "engine/gui/GuiFixture.h"
#include "engine/gui/Image.h"
#include "base/CommonVar.h"
#include "scripting/MainLua.h"
#include "scripting/input/UIEventListener.h"

namespace kz9::test {
namespace {

using namespace engine;

class UIEventListenerTest : public GuiFixture {
protected:
    void SetUp() override {
        GuiFixture::SetUp();
        target = Ui("Target");
        target->AddComponent<Image>();
        listener = UIEventListener::Get(*target, std::string("pop"));
        MainLua::UIClickSound = [this](const std::string& s, const std::string& n) { log.push_back("sound " + s + " " + n); };
    }
    // The tag is captured by value because the handler outlives this call.
    UIEventListener::RawHandler Raw(const std::string& tag) {
        return UIEventListener::RawHandler([this, tag](BaseEventData&) { log.push_back(tag); });
    }
    std::shared_ptr<GameObject> target;
    std::shared_ptr<UIEventListener> listener;
    std::vector<std::string> log;
};

TEST_F(UIEventListenerTest, HandlersGetClickPressHoverDragAndDrop) {
    listener->AddClickEvent(UIEventListener::PointerHandler([&](PointerEventData&) { log.push_back("click"); }));
    listener->AddPressEvent(UIEventListener::FlagHandler([&](bool down, PointerEventData&) {
        log.push_back(down ? "down" : "up");
    }));
    listener->onHover = UIEventListener::FlagHandler([&](bool in, PointerEventData&) { log.push_back(in ? "enter" : "exit"); });
    listener->onDrag = UIEventListener::DragHandler([&](int phase, PointerEventData&) { log.push_back("drag" + std::to_string(phase)); });
    listener->onDrop = UIEventListener::PointerHandler([&](PointerEventData&) { log.push_back("drop"); });

    events->Click(Centre(*target));
    // The pointer comes onto the target for the first time here, hence "enter". It stays there, so
    // the next drag starts without one.
    EXPECT_EQ(log, (std::vector<std::string>{"enter", "down", "up", "sound pop Target", "click"}));
    log.clear();
    glm::vec2 c = Centre(*target);
    // Dragged and released on itself: still a click, so no drop.
    events->Drag(c, c + glm::vec2(30, 0), 2);
    // Phase 0 begins the drag, 1 comes once per move (two steps, two entries) and 2 ends it, after
    // the release and the click.
    EXPECT_EQ(log, (std::vector<std::string>{"down", "drag0", "drag1", "drag1", "up", "sound pop Target", "click", "drag2"}));
    // Dropped on another listener: the source ends its drag, the target gets the drop.
    auto other = Ui("Other", {300, 0});
    other->AddComponent<Image>();
    UIEventListener::Get(*other)->onDrop = UIEventListener::PointerHandler([&](PointerEventData&) { log.push_back("other drop"); });
    log.clear();
    events->Drag(c, Centre(*other), 3);
    // The pointer leaves the target on the first move, before the drag begins, so "exit" precedes
    // "drag0". Released over another object, the press makes no click and no sound.
    EXPECT_EQ(log, (std::vector<std::string>{"down", "exit", "drag0", "drag1", "drag1", "drag1", "up", "other drop", "drag2"}));
}

TEST_F(UIEventListenerTest, RawEntriesOnlyForKindsTheListenerDoesNotHandle) {
    listener->AddEventRaw(static_cast<int>(EventTriggerType::PointerClick), Raw("raw click"));
    listener->AddEventRaw(static_cast<int>(EventTriggerType::Scroll), Raw("raw scroll"));
    listener->AddEventRaw(static_cast<int>(EventTriggerType::Select), Raw("raw select"));
    listener->AddEventRaw(static_cast<int>(EventTriggerType::Scroll), Raw("raw scroll 2"));
    listener->AddEventRaw(99, Raw("never"));  // refused with an error
    EXPECT_TRUE(Console::Contains(LogChannel::Error, "99"));

    events->Click(Centre(*target));
    events->Scroll(Centre(*target), {0, 1});
    // The click also selects the target, which is how the select entry runs. The raw click entry
    // stays silent, and with no typed click handler there is no sound either. Two entries of one
    // kind run in the order they were added.
    EXPECT_EQ(log, (std::vector<std::string>{"raw select", "raw scroll", "raw scroll 2"}));

    log.clear();
    listener->RemoveEventRaw(static_cast<int>(EventTriggerType::Scroll));
    // Both scroll entries went with one call. The click and select entries remain, so the silent
    // click entry was stored and the refused 99 was not.
    EXPECT_EQ(listener->triggers.size(), 2u);
    events->Scroll(Centre(*target), {0, 1});
    EXPECT_TRUE(log.empty());
    listener->RemoveAllEventRaw();
    EXPECT_TRUE(listener->triggers.empty());
}

TEST_F(UIEventListenerTest, GetKeepsOrReplacesTheSoundAndRemoveTakesTheSameFunction) {
    EXPECT_EQ(UIEventListener::Get(*target)->Sound, "pop");
    EXPECT_EQ(UIEventListener::Get(*target, std::string("ding"))->Sound, "ding");
    EXPECT_EQ(UIEventListener::Get(*target), listener);

    int a = 0, b = 0;
    // Lambdas cannot be compared, so the address passed with a handler serves as its identity. Two
    // separate variables give two different addresses, and removing ha leaves hb in place.
    static int keyA, keyB;
    UIEventListener::PointerHandler ha([&](PointerEventData&) { ++a; }, &keyA);
    UIEventListener::PointerHandler hb([&](PointerEventData&) { ++b; }, &keyB);
    listener->AddClickEvent(ha);
    listener->AddClickEvent(hb);
    listener->RemoveClickEvent(ha);
    events->Click(Centre(*target));
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 1);
}

}  // namespace
}  // namespace kz9::test
