/*
 * Plays timelines on a UIAnimationHelper and checks the bound objects after chosen amounts of real
 * time. A typical test builds a timeline with Timeline, fills it through Step, starts it by
 * StartPlay or StartPlayWithName, and then calls Real, which moves the clock and runs one frame.
 * The fixture's panel and its canvas group are the usual target, since an alpha reads back as a
 * single number. Other tests seek with PlayToTime, start plays from Lua, look at what becomes of
 * the callback when a play is stopped or replaced, or edit the lists of steps and timelines
 * without playing them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/CommonVar.h"
#include "engine/console/Console.h"
#include "engine/gui/CanvasGroup.h"
#include "engine/gui/GuiFixture.h"
#include "engine/gui/Image.h"
#include "engine/lua/LuaState.h"
#include "ui/animation/UIAnimationHelper.h"

namespace kz9::test {
namespace {

using namespace engine;

// Real time is moved by hand in steps that binary fractions hold exactly, so that "after 1 second"
// is a frame of its own.
class UIAnimationHelperTest : public GuiFixture {
protected:
    // The base set-up comes first because the player and the objects made by Ui depend on it. With
    // the time scale at 0, a helper that counted scaled time would never move, so the tests would
    // notice it.
    void SetUp() override {
        GuiFixture::SetUp();
        CommonVar::IsQuitApp = false;
        player->set_timeScale(0);  // playback follows real time only
        Step();
        helper = Ui("Anim")->AddComponent<UIAnimationHelper>();
        panel = Ui("Panel");
        group = panel->AddComponent<CanvasGroup>();
    }
    // Runs even after a failed ASSERT has left a test early. The quit flag is global, so without
    // this reset it would reach the tests that follow.
    void TearDown() override {
        CommonVar::IsQuitApp = false;
        GuiFixture::TearDown();
    }
    // One call is one frame, however long the time: Real(2) is a single jump of two seconds, not
    // many small frames. The clock moves before the frame runs, so that the frame sees the new
    // time.
    void Real(double seconds) {
        clock->Advance(seconds);
        player->Step();
    }
    // AddPlayable appends, so the new timeline is the last in the list. The list holds pointers,
    // and the reference stays good while more timelines are added, but not once the list drops
    // this one.
    UIAnimationInfo& Timeline(const std::string& name, float length) {
        helper->AddPlayable();
        auto& t = *helper->playable_list.back();
        t.name = name;
        t.last_time = length;
        return t;
    }
    // AddAction returns the index of the new step, which is used to fetch it. The arguments go
    // into slots counted from 1, start values first and end values after them: {0, 1} for an
    // alpha, three and three for a vector. This overload hides the base's Step, so the using
    // declaration below is needed to keep Step() callable.
    static UIAction& Step(UIAnimationInfo& t, int kind, const std::shared_ptr<GameObject>& on, float start, float length,
                          std::vector<float> args) {
        auto& a = *t.action_list[static_cast<std::size_t>(t.AddAction(kind))];
        a.bind_obj = on;
        a.start_time = start;
        a.last_time = length;
        for (std::size_t i = 0; i < args.size(); ++i) a.SetFArg(static_cast<int>(i) + 1, args[i]);
        return a;
    }
    using GuiFixture::Step;

    // The helper sits on an object named "Anim", and the scripts in the Lua tests find it by that
    // name.
    std::shared_ptr<UIAnimationHelper> helper;
    std::shared_ptr<GameObject> panel;
    std::shared_ptr<CanvasGroup> group;
};

// The step fills only the first half second of a one-second timeline, so the play must outlast its
// last step. At 0.25 the step is 0.25 / 0.5 = half done. The end check is strict: at a timer of
// exactly 1 the play goes on, and the next frame, at 1.125, ends it, makes the callback and puts
// the order back to -1.
TEST_F(UIAnimationHelperTest, PlaysInRealTimeAndEndsWithItsCallback) {
    auto& t = Timeline("fade", 1);
    Step(t, 4, panel, 0, 0.5f, {0, 1});
    int calls = 0;
    helper->StartPlay([&] { ++calls; });
    EXPECT_FLOAT_EQ(group->alpha, 0);  // the start state at once
    EXPECT_TRUE(helper->IsPlaying());
    Real(0.25);
    EXPECT_FLOAT_EQ(group->alpha, 0.5f);
    Real(0.25);
    EXPECT_FLOAT_EQ(group->alpha, 1);
    Real(0.25);
    EXPECT_FLOAT_EQ(group->alpha, 1);
    Real(0.25);  // exactly 1 second: not yet over
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(helper->IsPlaying());
    Real(0.125);
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(helper->IsPlaying());
    EXPECT_EQ(helper->_play_order, -1);
    // A callback kept after the end would be made a second time here.
    Real(1);
    EXPECT_EQ(calls, 1);
}

// Each case runs one step from 0.5 to 1.5 seconds and reads the property at 0.25, 1.0 and 1.5. At
// 1.0 the step is (1.0 - 0.5) / 1 = half done, so a position going from 0 to 100 reads 50.
TEST_F(UIAnimationHelperTest, EachKindSetsItsPropertyAtTheStartBetweenAndAtTheEnd) {
    struct Case {
        const char* what;
        int kind;
        std::vector<float> args;
        // Every reader returns a vec4 so that one comparison serves all kinds: single values fill
        // all four components, and vectors get a 0 at the end.
        std::function<glm::vec4(GameObject&)> read;
        glm::vec4 start, middle, end;
    };
    auto pos = [](GameObject& g) { return glm::vec4(RectOf(g)->anchoredPosition3D(), 0); };
    auto scale = [](GameObject& g) { return glm::vec4(g.transform().localScale(), 0); };
    auto euler = [](GameObject& g) { return glm::vec4(g.transform().localEulerAngles(), 0); };
    auto active = [](GameObject& g) { return glm::vec4(g.activeSelf() ? 1.f : 0.f); };
    auto colour = [](GameObject& g) { auto c = g.GetComponent<Image>()->color(); return glm::vec4(c.r, c.g, c.b, c.a); };
    auto cgAlpha = [](GameObject& g) { return glm::vec4(g.GetComponent<CanvasGroup>()->alpha); };
    // Kind 2 has nothing between its two states: it holds the start value through the middle and
    // switches only at the end. Kinds 5 and 9 are given arguments that would show at once if they
    // were applied, and must leave the object as it was created.
    const Case cases[] = {
        {"0 anchored position", 0, {0, 10, 1, 100, 30, 3}, pos, {0, 10, 1, 0}, {50, 20, 2, 0}, {100, 30, 3, 0}},
        {"1 local scale", 1, {1, 1, 1, 3, 2, 1}, scale, {1, 1, 1, 0}, {2, 1.5f, 1, 0}, {3, 2, 1, 0}},
        {"2 shown, then hidden", 2, {1, 0}, active, glm::vec4(1), glm::vec4(1), glm::vec4(0)},
        {"2 hidden, then shown", 2, {0, 1}, active, glm::vec4(0), glm::vec4(0), glm::vec4(1)},
        {"3 graphic alpha, colour kept", 3, {1, 0}, colour, {0.25f, 0.5f, 0.75f, 1}, {0.25f, 0.5f, 0.75f, 0.5f}, {0.25f, 0.5f, 0.75f, 0}},
        {"4 canvas group alpha", 4, {0.2f, 1}, cgAlpha, glm::vec4(0.2f), glm::vec4(0.6f), glm::vec4(1)},
        {"6 Euler angles", 6, {0, 0, 0, 0, 0, 90}, euler, {0, 0, 0, 0}, {0, 0, 45, 0}, {0, 0, 90, 0}},
        {"5 changes nothing", 5, {9, 9, 9, 9, 9, 9}, pos, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}},
        {"9 is no kind", 9, {9, 9, 9, 9, 9, 9}, scale, {1, 1, 1, 0}, {1, 1, 1, 0}, {1, 1, 1, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // StartPlay takes no name, so the previous case's timeline is removed and only this case's
        // is left to play.
        helper->playable_list.clear();
        auto target = Ui("Target");
        target->AddComponent<Image>()->set_color({0.25f, 0.5f, 0.75f, 1});
        target->AddComponent<CanvasGroup>();
        auto& t = Timeline("t", 2);
        Step(t, c.kind, target, 0.5f, 1, c.args);
        helper->StartPlay(nullptr);
        // All four components must lie within 0.001, since mixed values and angles read back from
        // a rotation need not be exact.
        auto near = [](glm::vec4 a, glm::vec4 b) { return glm::all(glm::lessThan(glm::abs(a - b), glm::vec4(1e-3f))); };
        Real(0.25);  // before the step's window: its start state, applied when the timeline began
        EXPECT_TRUE(near(c.read(*target), c.start));
        Real(0.75);
        EXPECT_TRUE(near(c.read(*target), c.middle));
        Real(0.5);
        EXPECT_TRUE(near(c.read(*target), c.end));
        // Half a second of the timeline is still left here, so the play is stopped before its
        // target is destroyed and before the next case starts.
        helper->StopPlay();
        DestroyImmediate(target);
    }
}

TEST_F(UIAnimationHelperTest, MissingComponentsAndDestroyedObjectsAreSkipped) {
    auto bare = GameObject::Create("Bare", canvasGo);  // no rectangle, no graphic, no canvas group
    auto doomed = Ui("Doomed");
    doomed->AddComponent<CanvasGroup>();
    auto& t = Timeline("t", 1);
    Step(t, 0, bare, 0, 1, {5, 5, 5, 6, 6, 6});
    Step(t, 3, bare, 0, 1, {0, 1});
    Step(t, 4, bare, 0, 1, {0, 1});
    Step(t, 4, doomed, 0, 1, {0, 1});
    Step(t, 4, panel, 0, 1, {0, 1});
    bool ended = false;
    helper->StartPlay([&] { ended = true; });
    Real(0.25);
    DestroyImmediate(doomed);  // mid-timeline
    Real(0.25);
    EXPECT_FLOAT_EQ(group->alpha, 0.5f);  // the others go on
    Real(0.75);
    EXPECT_TRUE(ended);
    EXPECT_FLOAT_EQ(group->alpha, 1);
    // The position step writes to a rectangle only. It must not fall back to the plain transform,
    // so the bare object stays at the origin.
    EXPECT_EQ(bare->transform().localPosition(), glm::vec3(0));
}

TEST_F(UIAnimationHelperTest, CurvesShapeTheStepWithoutClamping) {
    auto& t = Timeline("t", 2);
    auto& a = Step(t, 4, panel, 0, 1, {0, 1});
    a.curve = std::make_shared<AnimationCurve>(AnimationCurve::Linear(0, 0, 1, 2));  // overshoots to twice the end
    helper->StartPlay(nullptr);
    Real(0.25);
    EXPECT_NEAR(group->alpha, 0.5f, 1e-4);
    Real(0.5);
    EXPECT_NEAR(group->alpha, 1.5f, 1e-4);
    Real(0.5);
    EXPECT_FLOAT_EQ(group->alpha, 1);  // the end state is the end value
}

// If both start states were applied when the play begins, the second would win and put x at 500.
// Only the first step on an object sets its start early, and its end value holds through the gap.
// At 2.25 the second step is a quarter done: 500 + 0.25 * 100 = 525.
TEST_F(UIAnimationHelperTest, SecondStepOfAKindOnAnObjectStartsInItsOwnWindow) {
    auto& t = Timeline("t", 4);
    Step(t, 0, panel, 0, 1, {0, 0, 0, 100, 0, 0});
    Step(t, 0, panel, 2, 1, {500, 0, 0, 600, 0, 0});
    helper->StartPlay(nullptr);
    EXPECT_EQ(RectOf(*panel)->anchoredPosition3D(), glm::vec3(0));  // only the first one's start
    Real(1.5);
    EXPECT_EQ(RectOf(*panel)->anchoredPosition3D(), glm::vec3(100, 0, 0));
    Real(0.75);
    EXPECT_NEAR(RectOf(*panel)->anchoredPosition3D().x, 525, 1e-3);
    // Counted from the step's own start, not the timeline's: 2.25 - 2 = 0.25.
    EXPECT_NEAR(t.action_list[1]->last_exec_time, 0.25f, 1e-6);
}

// On the frame at exactly 0.5 both the elapsed time and the length are 0, so progress cannot be
// had by dividing them. The step must go straight to its end value on that frame.
TEST_F(UIAnimationHelperTest, ZeroLengthStepJumpsToItsEndOnTheFirstFrameOfItsStart) {
    auto& t = Timeline("t", 2);
    Step(t, 4, panel, 0.5f, 0, {0.25f, 0.75f});
    helper->StartPlay(nullptr);
    Real(0.25);
    EXPECT_FLOAT_EQ(group->alpha, 0.25f);
    Real(0.25);
    EXPECT_FLOAT_EQ(group->alpha, 0.75f);
    // A new step holds -1 here. The value must be above 0 although no time has passed inside the
    // window, so that the step counts as run.
    EXPECT_GT(t.action_list[0]->last_exec_time, 0);
}

// Starting b after a quarter of a's time puts a into its end state at once but never makes a's
// callback. The play order is the index in playable_list, so b, added second, has order 1.
TEST_F(UIAnimationHelperTest, StartingAnotherEndsTheFirstAndDropsItsCallback) {
    auto& a = Timeline("a", 1);
    Step(a, 4, panel, 0, 1, {0, 1});
    auto other = Ui("Other");
    auto& b = Timeline("b", 1);
    Step(b, 1, other, 0, 1, {1, 1, 1, 2, 2, 2});
    std::vector<std::string> calls;
    helper->StartPlayWithName("a", [&] { calls.push_back("a"); });
    Real(0.25);
    helper->StartPlayWithName("b", [&] { calls.push_back("b"); });
    EXPECT_FLOAT_EQ(group->alpha, 1);  // a's end state
    EXPECT_EQ(helper->_play_order, 1);
    // One frame goes past b's whole length, so the same frame must write the end state and make
    // the callback.
    Real(1.25);
    EXPECT_EQ(calls, (std::vector<std::string>{"b"}));
    EXPECT_EQ(other->transform().localScale(), glm::vec3(2));
}

// StopPlay freezes the object where it is, so alpha is still 0.25 two seconds later, while
// StopToEnd writes the end values. Neither makes the callback, so the count stays 0 over both
// plays.
TEST_F(UIAnimationHelperTest, StopPlayLeavesObjectsAndStopToEndFinishesThem) {
    auto& t = Timeline("t", 1);
    Step(t, 4, panel, 0, 1, {0, 1});
    int calls = 0;
    helper->StartPlay([&] { ++calls; });
    Real(0.25);
    helper->StopPlay();
    Real(2);
    EXPECT_FLOAT_EQ(group->alpha, 0.25f);
    helper->StartPlay([&] { ++calls; });
    Real(0.25);
    helper->StopToEnd();
    EXPECT_FLOAT_EQ(group->alpha, 1);
    Real(2);
    EXPECT_EQ(calls, 0);
    EXPECT_FALSE(helper->IsPlaying());
}

// At 0.5 the panel is half done, and the second object shows its start scale because its window
// opens only at 1. A time of 100 is cut to the timeline's length of 2, where the late step is (2 -
// 1.5) / 4 = 0.125 done: 1 + 0.125 * 4 = 1.5.
TEST_F(UIAnimationHelperTest, PlayToTimeShowsTheTimelineAtThatTime) {
    auto& t = Timeline("t", 2);
    Step(t, 4, panel, 0, 1, {0, 1});
    auto other = Ui("Other");
    Step(t, 1, other, 1, 0.5f, {1, 1, 1, 3, 3, 3});
    auto late = Ui("Late");
    Step(t, 1, late, 1.5f, 4, {1, 1, 1, 5, 5, 5});  // ends after the timeline
    helper->PlayToTime("t", 0.5f);
    EXPECT_FLOAT_EQ(group->alpha, 0.5f);
    EXPECT_EQ(other->transform().localScale(), glm::vec3(1));
    EXPECT_FALSE(helper->IsPlaying());
    helper->PlayToTime("t", 100);  // beyond the end: the timeline at its length
    EXPECT_FLOAT_EQ(group->alpha, 1);
    EXPECT_EQ(other->transform().localScale(), glm::vec3(3));
    EXPECT_NEAR(late->transform().localScale().x, 1.5f, 1e-4);  // half a second into four
    helper->PlayToTime("none", 0.5f);  // no such timeline: nothing changes
    EXPECT_FLOAT_EQ(group->alpha, 1);

    // Seeking while playing stops the play without its end states or callback.
    int calls = 0;
    helper->StartPlay([&] { ++calls; });
    Real(0.25);
    // The play had brought alpha to 0.25, and the seek writes 0.75. The value still standing three
    // seconds later shows that nothing is left running that could carry it on to 1.
    helper->PlayToTime("t", 0.75f);
    EXPECT_FALSE(helper->IsPlaying());
    Real(3);
    EXPECT_EQ(calls, 0);
    EXPECT_FLOAT_EQ(group->alpha, 0.75f);
}

// The callback runs inside the start call, with no frame between, so code that waits for the end
// goes on even when the timeline is missing. A helper with no timelines and an unknown name log
// different messages.
TEST_F(UIAnimationHelperTest, MissingTimelinesAreLoggedAndTheCallbackStillRuns) {
    int calls = 0;
    helper->StartPlay([&] { ++calls; });
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(Console::Contains(LogChannel::Error, "ui_animation no any action"));
    Timeline("there", 1);
    helper->StartPlayWithName("nope", [&] { ++calls; });
    EXPECT_EQ(calls, 2);
    EXPECT_TRUE(Console::Contains(LogChannel::Error, "ui_animation no action: nope"));
    EXPECT_FALSE(helper->IsPlaying());
    helper->StartPlayWithName("nope", nullptr);  // no callback: only the log line
    EXPECT_EQ(helper->GetPlayOrder("there"), 0);
    EXPECT_EQ(helper->GetPlayOrder("nope"), -1);
}

// Near 3.0e7 neighbouring float values are 2 apart, so a timer taken from float clock times could
// not see a step of 0.125. The timer has to come from differences of double values.
TEST_F(UIAnimationHelperTest, TimerKeepsItsResolutionLongAfterStartUp) {
    clock->Advance(3.0e7);  // about a year of real time since start-up
    // The long jump gets a frame of its own before the play starts, so that the timer sees only
    // the 0.125 that follows.
    Step();
    auto& t = Timeline("t", 1);
    Step(t, 4, panel, 0, 0.5f, {0, 1});
    helper->StartPlay(nullptr);
    Real(0.125);
    EXPECT_NEAR(group->alpha, 0.25f, 1e-5);
    EXPECT_NEAR(helper->_play_timer, 0.125, 1e-6);
}

// The callback of a starts b while the helper is still ending a. The helper must therefore clear
// the finished play before it makes the callback; clearing afterwards would wipe out b. The first
// 0.75 ends a only, and b needs time of its own.
TEST_F(UIAnimationHelperTest, CallbackFromAScriptMayStartTheNextTimeline) {
    Step(Timeline("a", 0.5f), 4, panel, 0, 0.5f, {0, 1});
    auto other = Ui("Other");
    Step(Timeline("b", 0.5f), 1, other, 0, 0.5f, {1, 1, 1, 2, 2, 2});
    LuaState lua;
    lua.DoString(R"(
        local h = Engine.GameObject.Find('Anim'):GetComponent(UIAnimationHelper)
        h:StartPlayWithName('a', function()
            first = true
            h:StartPlayWithName('b', function() second = true end)
        end)
    )", "chain");
    Real(0.75);
    EXPECT_TRUE(helper->IsPlaying());
    EXPECT_EQ(helper->_play_order, 1);
    Real(0.75);
    EXPECT_FALSE(helper->IsPlaying());
    EXPECT_EQ(other->transform().localScale(), glm::vec3(2));
    // Both flags are Lua globals, so a later chunk in the same state can read them.
    lua.DoString("assert(first and second)", "check");
}

// Only the callback is held back: the play still ends and the step still reaches its end value. In
// one case the callback belongs to a state that no longer exists, in the other the state is alive
// but the quit flag is set.
TEST_F(UIAnimationHelperTest, NoCallIntoScriptsOnceTheyAreGone) {
    struct Case {
        const char* what;
        bool quit;
    };
    for (const Case& c : {Case{"the Lua state was disposed", false}, Case{"the app quits", true}}) {
        SCOPED_TRACE(c.what);
        helper->playable_list.clear();
        Step(Timeline("a", 0.5f), 4, panel, 0, 0.5f, {0, 1});
        auto lua = std::make_unique<LuaState>();
        lua->DoString("Engine.GameObject.Find('Anim'):GetComponent(UIAnimationHelper):StartPlay(function() error('called') end)",
                      "start");
        if (c.quit) CommonVar::IsQuitApp = true;
        else lua.reset();
        Console::Clear();
        Real(0.75);  // ends; the callback is not made (it would raise, and the frame would report it)
        // The text after << is evaluated only when the check fails, so front() is not called on an
        // empty list.
        EXPECT_TRUE(Console::Lines(LogChannel::Exception).empty()) << Console::Lines(LogChannel::Exception).front().text;
        EXPECT_FALSE(helper->IsPlaying());
        EXPECT_FLOAT_EQ(group->alpha, 1);
        // Also for a missing timeline, whose callback runs at once.
        if (lua) lua->DoString("Engine.GameObject.Find('Anim'):GetComponent(UIAnimationHelper):StartPlayWithName('x', function() error('called') end)", "missing");
        CommonVar::IsQuitApp = false;
    }
}

// A move returns the step's new index, or 0 when nothing moved. In these cases a removal returns
// the last index of what remains: 1 after taking one of three, 2 when all three stay. An order out
// of range leaves the list as it was.
TEST_F(UIAnimationHelperTest, AuthoringOrdersOutOfRangeChangeNothing) {
    UIAnimationInfo info;
    info.InitDefault();
    EXPECT_EQ(info.name, "default");
    EXPECT_FLOAT_EQ(info.last_time, 10);
    struct Case {
        const char* what;
        std::function<int(UIAnimationInfo&)> op;
        int result;
        std::vector<int> kinds;  // the steps' kinds afterwards
    };
    const Case cases[] = {
        {"up", [](UIAnimationInfo& i) { return i.UpAction(2); }, 1, {0, 2, 1}},
        {"up the first", [](UIAnimationInfo& i) { return i.UpAction(0); }, 0, {0, 1, 2}},
        {"up past the end", [](UIAnimationInfo& i) { return i.UpAction(3); }, 0, {0, 1, 2}},
        {"up a negative order", [](UIAnimationInfo& i) { return i.UpAction(-1); }, 0, {0, 1, 2}},
        {"down", [](UIAnimationInfo& i) { return i.DownAction(0); }, 1, {1, 0, 2}},
        {"down the last", [](UIAnimationInfo& i) { return i.DownAction(2); }, 0, {0, 1, 2}},
        {"down past the end", [](UIAnimationInfo& i) { return i.DownAction(7); }, 0, {0, 1, 2}},
        {"down a negative order", [](UIAnimationInfo& i) { return i.DownAction(-2); }, 0, {0, 1, 2}},
        {"remove", [](UIAnimationInfo& i) { return i.RemoveAction(1); }, 1, {0, 2}},
        {"remove past the end", [](UIAnimationInfo& i) { return i.RemoveAction(3); }, 2, {0, 1, 2}},
        {"remove a negative order", [](UIAnimationInfo& i) { return i.RemoveAction(-1); }, 2, {0, 1, 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        UIAnimationInfo t;
        // The kinds 0, 1 and 2 also serve as names for the steps, so the order after an operation
        // can be read from them.
        for (int k = 0; k < 3; ++k) EXPECT_EQ(t.AddAction(k), k);
        EXPECT_EQ(c.op(t), c.result);
        std::vector<int> kinds;
        for (auto& a : t.action_list) kinds.push_back(a->action_type);
        EXPECT_EQ(kinds, c.kinds);
    }
    // With nothing in the list the result is 0, not -1.
    UIAnimationInfo empty;
    EXPECT_EQ(empty.UpAction(0), 0);
    EXPECT_EQ(empty.DownAction(0), 0);
    EXPECT_EQ(empty.RemoveAction(0), 0);

    // A new step: start 0, length 1, not yet run.
    UIAnimationInfo one;
    one.AddAction(3);
    EXPECT_FLOAT_EQ(one.action_list[0]->start_time, 0);
    EXPECT_FLOAT_EQ(one.action_list[0]->last_time, 1);
    EXPECT_FLOAT_EQ(one.action_list[0]->last_exec_time, -1);

    // Timelines of the helper.
    EXPECT_EQ(helper->RemovePlayable(0), 0);
    helper->AddPlayable();
    auto& first = *helper->playable_list[0];
    first.name = "open";
    Step(first, 4, panel, 0, 1, {0, 1}).curve = std::make_shared<AnimationCurve>(AnimationCurve::Linear(0, 0, 1, 1));
    // Only the first call names an existing timeline; 5 and -1 add nothing, so the list ends with
    // two.
    helper->CopyPlayable(0);
    helper->CopyPlayable(5);
    helper->CopyPlayable(-1);
    ASSERT_EQ(helper->playable_list.size(), 2u);
    auto& copy = *helper->playable_list[1];
    EXPECT_EQ(copy.name, "open_clone");
    EXPECT_FLOAT_EQ(copy.last_time, 10);
    ASSERT_EQ(copy.action_list.size(), 1u);
    // Steps and curves are copied, so editing one timeline leaves the other alone. The bound
    // object is shared: both timelines animate the same panel.
    EXPECT_NE(copy.action_list[0], first.action_list[0]);
    EXPECT_NE(copy.action_list[0]->curve, first.action_list[0]->curve);
    EXPECT_EQ(copy.action_list[0]->bind_obj, panel);
    EXPECT_EQ(helper->RemovePlayable(9), 1);
    EXPECT_EQ(helper->RemovePlayable(0), 0);
    EXPECT_EQ(helper->playable_list[0]->name, "open_clone");
}

}  // namespace
}  // namespace kz9::test
