/*
 * Builds screens from JSON templates and checks how UIAnimationHelper reads its timelines. One
 * test follows a valid screen from parsing through cloning to playback and shows that the copy
 * moves its own panel and not the original's. The other feeds in malformed settings and expects an
 * error that tells the author what is wrong.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "engine/assets/Template.h"
#include "engine/gui/CanvasGroup.h"
#include "engine/gui/GuiFixture.h"
#include "engine/gui/UiClone.h"
#include "ui/animation/UIAnimationHelper.h"

namespace kz9::test {
namespace {

using namespace engine;

using AnimationKindsTest = GuiFixture;

// bind_obj names an object of the same tree, and Panel is declared only after the component that
// refers to it. The CanvasGroup on Panel is what the step animates.
const char* kScreen = R"({"name": "Screen", "rect": {},
    "components": [{"kind": "UIAnimationHelper", "settings": {"playable_list": [
        {"name": "open", "last_time": 1, "action_list": [
            {"bind_obj": "Panel", "action_type": 4, "start_time": 0.25, "last_time": 0.5, "f_arg1": 0, "f_arg2": 1,
             "s_arg11": "note", "curve": [[0, 0], [1, 1, 1, 1]]}]},
        {"name": "close", "last_time": 2}]}}],
    "children": [{"name": "Panel", "rect": {}, "components": [{"kind": "CanvasGroup"}]}]})";

TEST_F(AnimationKindsTest, TemplateAuthorsTimelinesAndTheCloneBindsItsOwnObjects) {
    auto screen = Template::Parse(kScreen, "screen")->Instantiate(canvasGo);
    auto h = screen->GetComponent<UIAnimationHelper>();
    ASSERT_NE(h, nullptr);
    ASSERT_EQ(h->playable_list.size(), 2u);
    // The play order is the index in playable_list, so the second timeline gives 1.
    EXPECT_EQ(h->GetPlayOrder("close"), 1);
    auto& step = *h->playable_list[0]->action_list.at(0);
    auto panel = screen->transform().Find("Panel");
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(step.bind_obj.get(), &panel->gameObject());
    EXPECT_EQ(step.action_type, 4);
    EXPECT_FLOAT_EQ(step.start_time, 0.25f);
    EXPECT_FLOAT_EQ(step.last_time, 0.5f);
    EXPECT_FLOAT_EQ(step.f_arg2, 1);
    EXPECT_EQ(step.s_arg11, "note");
    ASSERT_NE(step.curve, nullptr);
    EXPECT_EQ(step.curve->length(), 2);

    auto copy = CloneUiTree(*screen, canvasGo);
    auto ch = copy->GetComponent<UIAnimationHelper>();
    ASSERT_NE(ch, nullptr);
    ASSERT_EQ(ch->playable_list.size(), 2u);
    EXPECT_EQ(ch->playable_list[0]->name, "open");
    auto& copied = *ch->playable_list[0]->action_list.at(0);
    // The reference must move to the copy's Panel. If it still pointed at the original, playing
    // the copy would animate the wrong screen.
    EXPECT_EQ(copied.bind_obj.get(), &copy->transform().Find("Panel")->gameObject());
    // The curve is a separate object too, not one shared between both screens.
    EXPECT_NE(copied.curve, step.curve);

    // The copy plays on its own panel.
    ch->PlayToTime("open", 1);
    // The step runs from 0.25 to 0.75, so at time 1 it is over and alpha rests at f_arg2, which is
    // 1.
    EXPECT_FLOAT_EQ(copy->transform().Find("Panel")->gameObject().GetComponent<CanvasGroup>()->alpha, 1);
    EXPECT_FLOAT_EQ(panel->gameObject().GetComponent<CanvasGroup>()->alpha, 1.f);  // untouched default
    ch->PlayToTime("open", 0);
    // Time 0 lies before the step's start, and alpha takes f_arg1, which is 0. Both panels read 1
    // in the earlier check, so this is where copy and original are told apart.
    EXPECT_FLOAT_EQ(copy->transform().Find("Panel")->gameObject().GetComponent<CanvasGroup>()->alpha, 0);
    EXPECT_FLOAT_EQ(panel->gameObject().GetComponent<CanvasGroup>()->alpha, 1.f);
}

TEST_F(AnimationKindsTest, BadTimelinesFailWithTheirSetting) {
    struct Case {
        const char* settings;
        const char* error;
    };
    // Unknown keys such as the misspelt "lenght" are errors rather than being ignored, and each
    // message has to contain the listed fragment.
    const Case cases[] = {
        {R"({"playable_list": 3})", "expected an array of timelines"},
        {R"({"playable_list": [{"name": 3}]})", "\"name\""},
        {R"({"playable_list": [{"lenght": 3}]})", "unknown setting \"lenght\""},
        {R"({"playable_list": [{"action_list": [{"action_type": 1.5e10}]}]})", "out of range"},
        {R"({"playable_list": [{"action_list": [{"curve": [[0]]}]}]})", "a key is"},
        {R"({"playable_list": [{"action_list": [{"f_arg7": 1}]}]})", "unknown setting \"f_arg7\""},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.settings);
        // Parsing stays outside the try block because it has to succeed: the component's settings
        // are rejected only when the template is instantiated.
        auto t = Template::Parse(std::string(R"({"rect": {}, "components": [{"kind": "UIAnimationHelper", "settings": )") +
                                     c.settings + "}]}",
                                 "bad");
        try {
            t->Instantiate(canvasGo);
            // Records the failure without leaving the loop, so the remaining cases still run.
            ADD_FAILURE() << "accepted";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos) << e.what();
        }
    }
}

}  // namespace
}  // namespace kz9::test
