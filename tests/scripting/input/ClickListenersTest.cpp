/*
 * Clicks and holds a UI button with simulated pointer events and counts which handlers answer, and
 * when in game time. The fixture puts a fresh button in each test and points the static
 * MainLua::UIClickSound at its own log, so sounds and handler calls can be compared in one order.
 * A test gets its handler component from the button, fills the callback fields, sends events and
 * moves the clock with Advance. Callbacks must be assigned before the first event, because the set
 * that is filled decides how a click is treated.
 */
#include <gtest/gtest.h>

#include "engine/gui/GuiFixture.h"
#include "engine/gui/Image.h"
#include "base/CommonVar.h"
#include "scripting/MainLua.h"
#include "scripting/input/LongPressHandler.h"
#include "scripting/input/UIClickHandler.h"

namespace kz9::test {
namespace {

using namespace engine;

class ClickListenersTest : public GuiFixture {
protected:
    void SetUp() override {
        GuiFixture::SetUp();
        button = Ui("Btn");
        button->AddComponent<Image>();
        Step();  // click times count from the first frame; 0 means "no pending click"
        MainLua::UIClickSound = [this](const std::string& sound, const std::string& name) {
            log.push_back("sound " + sound + " " + name);
        };
    }
    void Click() { events->Click(Centre(*button)); }
    std::shared_ptr<GameObject> button;
    std::vector<std::string> log;
};

TEST_F(ClickListenersTest, DoubleClickWindowInGameTime) {
    struct Case {
        const char* what;
        bool single, dbl;
        std::vector<double> gapsAfterFirst;  // further clicks, seconds after the previous one
        double waitAfter;
        int singles, doubles;
        // Tells a click answered at once from one held back. In the 0.3 s case it is 1: the first
        // click's window has run out by then, while the second click is still waiting.
        int singlesBeforeWait;  // counted right after the last click
    };
    // The gaps bracket the double-click window: 0.2 s still pairs two clicks and 0.3 s no longer
    // does.
    const Case cases[] = {
        {"two clicks 0.2 s apart are one double click", true, true, {0.2}, 0.5, 0, 1, 0},
        {"one click waits the window, then is single", true, true, {}, 0.3, 1, 0, 0},
        {"two clicks 0.3 s apart are two singles", true, true, {0.3}, 0.5, 2, 0, 1},
        {"only a single-click handler fires at once", true, false, {0.1}, 0.5, 2, 0, 2},
        {"only a double-click handler", false, true, {0.15}, 0.5, 0, 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto h = UIClickHandler::Get(*button, std::string("tap"));
        int singles = 0, doubles = 0;
        // A field left unset matters: without a double-click handler there is nothing to wait for,
        // so a single click is reported at once.
        if (c.single) h->onPointerClick = UIClickHandler::PointerHandler([&](PointerEventData&) { ++singles; });
        if (c.dbl) h->onDoublePointerClick = UIClickHandler::PointerHandler([&](PointerEventData&) { ++doubles; });
        Click();
        for (double gap : c.gapsAfterFirst) {
            Advance(gap);
            Click();
        }
        EXPECT_EQ(singles, c.singlesBeforeWait);
        Advance(c.waitAfter);
        EXPECT_EQ(singles, c.singles);
        EXPECT_EQ(doubles, c.doubles);
        // Takes the component off the button at once, without a frame in between, so the next case
        // starts from a new one. The lambdas refer to counters local to this case.
        h->RemoveAllHandler();
        EXPECT_EQ(button->GetComponent<UIClickHandler>(), nullptr);
        Advance(0.5);  // nothing pending may fire after removal
        EXPECT_EQ(singles, c.singles);
    }
}

TEST_F(ClickListenersTest, SingleClickPlaysTheSoundFirst) {
    auto h = UIClickHandler::Get(*button, std::string("tap"));
    h->onPointerClick = UIClickHandler::PointerHandler([&](PointerEventData&) { log.push_back("click"); });
    Click();
    EXPECT_EQ(log, (std::vector<std::string>{"sound tap Btn", "click"}));
    UIClickHandler::Get(*button);  // no sound given: the old one stays
    EXPECT_EQ(h->Sound, "tap");
}

TEST_F(ClickListenersTest, LongPressFiresAfterHalfASecondHeld) {
    struct Case { double hold; int calls; };
    // The limit lies between 0.4 and 0.6 s; holding for 1.5 s, about three times as long, still
    // gives one call.
    const Case cases[] = {{0.4, 0}, {0.6, 1}, {1.5, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hold);
        auto h = LongPressHandler::Get(*button, std::string("hold"));
        int calls = 0;
        // Assigned anew in each case because the lambda refers to that case's own counter, while
        // nothing takes the component off between cases.
        h->onLongPressClick = LongPressHandler::PointerHandler([&](PointerEventData&) { ++calls; });
        EXPECT_FALSE(h->IsEmpty());
        events->PointerDown(0, Centre(*button));
        Advance(c.hold);
        events->PointerUp(0, Centre(*button));
        // Time runs on after the release, so a 0.4 s press whose timer kept going would be counted
        // here.
        Advance(1.0);
        EXPECT_EQ(calls, c.calls);
        EXPECT_TRUE(h->_isUp);
        EXPECT_TRUE(log.empty());  // a long press plays no sound
    }
    // A missing sound clears the stored one.
    EXPECT_EQ(LongPressHandler::Get(*button)->Sound, "");
    LongPressHandler::Get(*button)->RemoveAllHandler();
    EXPECT_EQ(button->GetComponent<LongPressHandler>(), nullptr);
}

}  // namespace
}  // namespace kz9::test
