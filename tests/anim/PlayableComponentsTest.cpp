// The animation components: PlayableControllerAndClip's inputs, names and switching, PlayableClip's
// graph across enable and disable (and quit), AnimatorSpeed, AnimEventReceiver and AnimClipPrefab.
#include <gtest/gtest.h>

#include <limits>

#include "anim/AnimClipPrefab.h"
#include "anim/AnimEventReceiver.h"
#include "anim/AnimatorSpeed.h"
#include "anim/PlayableClip.h"
#include "anim/PlayableControllerAndClip.h"
#include "base/CommonVar.h"
#include "base/FirstUtilState.h"
#include "scripting/util/TransformUtil.h"
#include "engine/animation/AnimatorController.h"
#include <lua.hpp>

#include "engine/core/World.h"
#include "engine/lua/LuaState.h"
#include "support/EngineTest.h"

namespace kz9 {
namespace {

using namespace engine;

std::shared_ptr<AnimationClip> Hold(const std::string& name, float x, double length = 2) {
    auto c = std::make_shared<AnimationClip>();
    c->name = name;
    c->wrapMode = WrapMode::Loop;
    ClipCurve curve;
    curve.property = "localPosition.x";
    curve.keys = {{0, x}, {length, x}};
    c->curves.push_back(curve);
    c->Normalize();
    return c;
}

class PlayableComponentsTest : public test::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        FirstUtilState::IsShowLog = true;  // warnings reach the console
        hero = GameObject::Create("hero");
    }
    float X() const { return hero->transform().localPosition().x; }
    std::shared_ptr<GameObject> hero;
};

TEST_F(PlayableComponentsTest, ControllerAndClipKeepsOneSourcePlaying) {
    auto pc = hero->AddComponent<PlayableControllerAndClip>();
    ASSERT_TRUE(pc->graph().IsValid());
    EXPECT_TRUE(pc->PlayIndex(-1));  // equals the playing index: nothing to do
    EXPECT_FALSE(pc->PlayIndex(0));
    EXPECT_FALSE(pc->PlayName("first"));

    auto first = Hold("first", 1), second = Hold("second", 2);
    pc->PlayClip(first);
    pc->PlayClip(second);
    EXPECT_EQ(pc->Playables, "{0,first}{1,second}");
    EXPECT_EQ(pc->NowPlayable, "1");
    Playable mix = pc->mixer();
    EXPECT_EQ(mix.GetInputCount(), 2);
    EXPECT_TRUE(mix.GetInput(0).IsNull());  // only the playing input is connected
    EXPECT_EQ(mix.GetInput(1), pc->playableDic().at(1));
    StepFrames(1);
    EXPECT_FLOAT_EQ(X(), 2);

    // A registered name plays its input and makes no node.
    int nodes = pc->graph().GetPlayableCount();
    pc->PlayClip(first);
    EXPECT_EQ(pc->graph().GetPlayableCount(), nodes);
    EXPECT_EQ(pc->nowPlayIndex(), 0);
    EXPECT_TRUE(mix.GetInput(1).IsNull());
    StepFrames(1);
    EXPECT_FLOAT_EQ(X(), 1);

    // Removing the playing source is refused; removing another frees its input for the next one.
    pc->RemovePlayable(0);
    EXPECT_NE(ConsoleText(LogChannel::Error).find("不能移除正在播放的Playable"), std::string::npos);
    EXPECT_EQ(pc->Playables, "{0,first}{1,second}");
    EXPECT_TRUE(pc->PlayIndex(1));
    Playable firstNode = pc->playableDic().at(0);
    pc->RemovePlayable("first");
    EXPECT_FALSE(firstNode.IsValid());
    EXPECT_EQ(pc->Playables, "{1,second}");
    EXPECT_EQ(mix.GetInputCount(), 2);  // the input stays, disconnected
    pc->PlayClip(Hold("third", 3));
    EXPECT_EQ(mix.GetInputCount(), 2);  // input 0 reused, the mixer did not grow
    EXPECT_EQ(pc->nowPlayIndex(), 0);
    EXPECT_EQ(pc->Playables, "{1,second}{0,third}");
    StepFrames(1);
    EXPECT_FLOAT_EQ(X(), 3);
    pc->RemovePlayable("nobody");  // nothing registered under it: nothing happens
    pc->RemovePlayable(7);
    EXPECT_EQ(pc->Playables, "{1,second}{0,third}");
}

TEST_F(PlayableComponentsTest, ControllersAndStaleSources) {
    auto pc = hero->AddComponent<PlayableControllerAndClip>();
    auto controller = std::make_shared<AnimatorController>();
    controller->set_name("Fighter");
    controller->states = {{"Idle", Hold("idle", 4)}};
    pc->PlayController(controller);
    EXPECT_EQ(pc->Playables, "{0,Fighter}");
    StepFrames(1);
    EXPECT_FLOAT_EQ(X(), 4);
    EXPECT_EQ(AnimatorControllerPlayable::GetCurrentStateName(pc->playableDic().at(0)), "Idle");
    pc->PlayController(controller);  // registered: plays what is there
    EXPECT_EQ(pc->graph().GetPlayableCount(), 2);

    // A source destroyed elsewhere is noticed, and unregistered, when it is played next.
    pc->PlayClip(Hold("walk", 5));
    Playable(pc->playableDic().at(0)).Destroy();
    EXPECT_FALSE(pc->PlayIndex(0));
    EXPECT_FALSE(pc->PlayName("Fighter"));  // unregistered (the summary waits for UpdateString)
    pc->UpdateString();
    EXPECT_EQ(pc->Playables, "{1,walk}");
    EXPECT_FALSE(pc->IsPlayableValid(0));
}

TEST_F(PlayableComponentsTest, DuplicateNameWarnsAndLeavesTheOldInputOrphaned) {
    auto pc = hero->AddComponent<PlayableControllerAndClip>();
    pc->AddClipPlayable(Hold("run", 1));
    pc->AddClipPlayable(Hold("run", 2));  // another clip under the same name
    EXPECT_NE(ConsoleText(LogChannel::Warning).find("the name run is in use already (input 0)"), std::string::npos);
    EXPECT_EQ(pc->Playables, "{1,run}");
    EXPECT_EQ(pc->playableDic().size(), 2u);  // input 0 keeps its source, without a name
    EXPECT_THROW(pc->AddPlayable("bad", Playable{}), std::invalid_argument);
    EXPECT_EQ(pc->playableDic().size(), 2u);
}

TEST_F(PlayableComponentsTest, ControllerAndClipDestroysItsGraph) {
    auto pc = hero->AddComponent<PlayableControllerAndClip>();
    PlayableGraph g = pc->graph();
    pc->Init();  // valid already: the same graph
    EXPECT_EQ(pc->graph(), g);
    DestroyImmediate(hero);
    EXPECT_FALSE(g.IsValid());
}

TEST_F(PlayableComponentsTest, PlayableClipBuildsOnEnableAndResumesItsTime) {
    auto pclip = hero->AddComponent<PlayableClip>();
    EXPECT_FALSE(pclip->initialized());  // no clip yet: nothing built
    EXPECT_NE(hero->GetComponent<Animator>(), nullptr);  // but the animator is there
    auto ramp = std::make_shared<AnimationClip>();
    ramp->name = "ramp";
    ramp->wrapMode = WrapMode::Loop;
    ClipCurve c;
    c.property = "localPosition.x";
    c.keys = {{0, 0}, {4, 4}};
    ramp->curves.push_back(c);
    ramp->Normalize();
    pclip->Clip = ramp;
    pclip->ResetTimeOnEnable = false;
    pclip->Init();
    ASSERT_TRUE(pclip->initialized());
    EXPECT_EQ(pclip->graph().GetEditorName(), "hero");
    EXPECT_EQ(pclip->graph().GetTimeUpdateMode(), DirectorUpdateMode::GameTime);
    pclip->clipPlayable().SetTime(1.25);
    PlayableGraph first = pclip->graph();
    pclip->set_enabled(false);
    EXPECT_FALSE(first.IsValid());
    EXPECT_FALSE(pclip->initialized());
    pclip->set_enabled(true);
    EXPECT_DOUBLE_EQ(pclip->clipPlayable().GetTime(), 1.25);
    StepFrames(1);
    EXPECT_NEAR(X(), 1.25 + kFrameTime, 1e-5);

    pclip->ResetTimeOnEnable = true;
    pclip->set_enabled(false);
    pclip->set_enabled(true);
    EXPECT_DOUBLE_EQ(pclip->clipPlayable().GetTime(), 0);

    std::vector<std::shared_ptr<AnimationClip>> clips{ramp, ramp};
    pclip->GetAnimationClips(clips);
    EXPECT_EQ(clips, std::vector<std::shared_ptr<AnimationClip>>{ramp});
    pclip->Clip = nullptr;
    pclip->GetAnimationClips(clips);
    EXPECT_TRUE(clips.empty());
}

TEST_F(PlayableComponentsTest, QuitDisablesBeforeDestroyAndSilencesPlayEffect) {
    auto pclip = hero->AddComponent<PlayableClip>();
    auto clip = Hold("swing", 1, 1);
    clip->events.push_back({0.5, "PlayEffect", "hand_r"});
    pclip->Clip = clip;
    pclip->Init();
    auto receiver = hero->AddComponent<AnimEventReceiver>();
    std::vector<std::string> effects;
    receiver->OnPlayEffect = [&](std::string bone) { effects.push_back(bone); };
    StepUntil([&] { return !effects.empty(); }, 60);
    EXPECT_EQ(effects, std::vector<std::string>{"hand_r"});
    EXPECT_TRUE(receiver->ReceiveMessage("PlayEffect", "foot_l"));
    EXPECT_FALSE(receiver->ReceiveMessage("Other", ""));
    EXPECT_EQ(effects.size(), 2u);

    PlayableGraph g = pclip->graph();
    CommonVar::IsQuitApp = true;
    player().Quit();
    StepFrames(60);  // the clip keeps playing to the end of the run, its events go nowhere
    EXPECT_EQ(effects.size(), 2u);
    RestartPlayer();  // the world goes: disable, then destroy
    EXPECT_FALSE(g.IsValid());
    EXPECT_EQ(PlayableGraph::LiveCount(), 0);
    CommonVar::IsQuitApp = false;
}

TEST_F(PlayableComponentsTest, AnimatorSpeedHoldsTheSpeed) {
    // Denormals must survive (no flush-to-zero in this process), or 0 ≈ 0 is false.
    volatile float tiny = std::numeric_limits<float>::denorm_min();
    ASSERT_GT(tiny * 8, 0.f);
    ASSERT_TRUE(TransformUtil::Approximately(0, 0));
    auto animator = hero->AddComponent<Animator>();
    auto holder = hero->AddComponent<AnimatorSpeed>();
    EXPECT_EQ(holder->animator, animator);
    holder->speed = 0;
    StepFrames(1);
    EXPECT_EQ(animator->speed(), 0);  // 0 ≈ 0 holds, and 1 is not 0
    animator->set_speed(2);
    StepFrames(1);
    EXPECT_EQ(animator->speed(), 0);
    animator->set_speed(1e-7f);  // within the tolerance of 0? no: only the tiniest floats are
    StepFrames(1);
    EXPECT_EQ(animator->speed(), 0);
    holder->speed = 1;
    animator->set_speed(1.0000001f);  // approximately 1: left alone
    StepFrames(1);
    EXPECT_EQ(animator->speed(), 1.0000001f);

    auto bare = GameObject::Create("bare")->AddComponent<AnimatorSpeed>();
    EXPECT_EQ(bare->animator, nullptr);
    StepFrames(1);  // no animator: nothing to do, no error
    EXPECT_TRUE(ConsoleText(LogChannel::Exception).empty());
}

TEST_F(PlayableComponentsTest, ScriptsReachTheComponents) {
    auto prefab = hero->AddComponent<AnimClipPrefab>();
    prefab->clips = {Hold("a", 1), Hold("b", 2)};
    LuaState lua;
    lua.DoString(R"lua(
        local hero = Engine.GameObject.Find("hero")
        local prefab = hero:GetComponent(AnimClipPrefab)
        names = prefab.clips[0].name .. prefab.clips[1].name .. prefab.clips.Count
        local pc = hero:AddComponent(PlayableControllerAndClip)
        pc:PlayClip(prefab.clips[0])
        pc:PlayClip(prefab.clips[1])
        pc:PlayIndex(0)
        pc:RemovePlayable(1)
        summary = pc.Playables .. "/" .. pc.NowPlayable
        local r = hero:AddComponent(AnimEventReceiver)
        r.OnPlayEffect = function(bone) got = bone end
        r:PlayEffect("head")
        local speed = hero:AddComponent(AnimatorSpeed)
        speed.speed = 0.5
    )lua");
    lua_State* L = lua.L();
    lua_getglobal(L, "names");
    EXPECT_STREQ(lua_tostring(L, -1), "ab2");
    lua_getglobal(L, "summary");
    EXPECT_STREQ(lua_tostring(L, -1), "{0,a}/0");
    lua_getglobal(L, "got");
    EXPECT_STREQ(lua_tostring(L, -1), "head");
    lua_pop(L, 3);
    StepFrames(1);
    EXPECT_FLOAT_EQ(hero->GetComponent<Animator>()->speed(), 0.5f);
    hero->GetComponent<AnimEventReceiver>()->OnPlayEffect = nullptr;  // before the state goes
}

}  // namespace
}  // namespace kz9
