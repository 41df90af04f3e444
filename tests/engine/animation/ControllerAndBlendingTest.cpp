// Animator-controller nodes (default state, exit times, conditions, cross-fades), rotation blending,
// body-part masks, notifications, and the Player's animation step between Update and LateUpdate.
#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>

#include "AnimationFixture.h"
#include "engine/animation/AnimatorController.h"
#include "engine/animation/AvatarMask.h"
#include "engine/animation/PlayableNotification.h"

namespace kz9::engine {
namespace {

using animtest::Clip;
using animtest::Curve;
using animtest::EventLog;

// arm x held at a value for a 1 s loop.
std::shared_ptr<AnimationClip> Hold(const std::string& name, float x, WrapMode wrap = WrapMode::Loop) {
    return Clip(name, {Curve("arm", "localPosition.x", {{0, x}, {1, x}})}, wrap);
}

// A rotation of the arm about y, stored as the given quaternion (sign included) for a 1 s loop.
std::shared_ptr<AnimationClip> Turn(const std::string& name, glm::quat q) {
    return Clip(name,
                {Curve("arm", "localRotation.x", {{0, q.x}, {1, q.x}}), Curve("arm", "localRotation.y", {{0, q.y}, {1, q.y}}),
                 Curve("arm", "localRotation.z", {{0, q.z}, {1, q.z}}), Curve("arm", "localRotation.w", {{0, q.w}, {1, q.w}})},
                WrapMode::Loop);
}

glm::quat AboutY(float degrees) { return glm::angleAxis(glm::radians(degrees), glm::vec3(0, 1, 0)); }

float DegreesBetween(glm::quat a, glm::quat b) {
    float d = std::min(1.f, std::abs(glm::dot(glm::normalize(a), glm::normalize(b))));
    return glm::degrees(2 * std::acos(d));
}

// Idle (arm x = 1) → Run (x = 5) after 0.75 of idle, fading 0.5 s, only while "moving" is set;
// Run → Jump (x = 9) on the "jump" trigger, at once.
std::shared_ptr<AnimatorController> Locomotion() {
    auto c = std::make_shared<AnimatorController>();
    c->set_name("Locomotion");
    c->parameters = {{"moving", AnimatorControllerParameterType::Bool}, {"jump", AnimatorControllerParameterType::Trigger},
                     {"speed", AnimatorControllerParameterType::Float, 1.5f}};
    c->states = {{"Idle", Hold("idle", 1)}, {"Run", Hold("run", 5)}, {"Jump", Hold("jump", 9, WrapMode::Once)}};
    c->defaultState = 0;
    AnimatorStateTransition toRun{0, 1, true, 0.75f, 0.5f, {{AnimatorConditionMode::If, "moving", 0}}};
    AnimatorStateTransition toJump{1, 2, false, 0, 0, {{AnimatorConditionMode::If, "jump", 0}}};
    c->transitions = {toRun, toJump};
    return c;
}

using ControllerTest = animtest::AnimationFixture;

TEST_F(ControllerTest, DefaultStateThenTransitionAfterItsExitTime) {
    auto node = AnimatorControllerPlayable::Create(graph, Locomotion());
    output.SetSourcePlayable(node);
    graph.Evaluate(0);
    EXPECT_EQ(AnimatorControllerPlayable::GetCurrentStateName(node), "Idle");
    EXPECT_FLOAT_EQ(Arm().x, 1);
    EXPECT_FLOAT_EQ(AnimatorControllerPlayable::GetFloat(node, "speed"), 1.5f);  // default value

    AnimatorControllerPlayable::SetBool(node, "moving", true);
    graph.Evaluate(0.5);  // 0.5 of idle played: the exit time (0.75) is not reached
    EXPECT_FALSE(AnimatorControllerPlayable::IsInTransition(node));
    graph.Evaluate(0.3);  // 0.8: the transition starts
    EXPECT_TRUE(AnimatorControllerPlayable::IsInTransition(node));
    EXPECT_EQ(AnimatorControllerPlayable::GetNextStateName(node), "Run");
    graph.Evaluate(0.25);  // half-way through the 0.5 s fade
    EXPECT_NEAR(Arm().x, 3, 1e-4);
    graph.Evaluate(0.25);
    EXPECT_FALSE(AnimatorControllerPlayable::IsInTransition(node));
    EXPECT_EQ(AnimatorControllerPlayable::GetCurrentStateName(node), "Run");
    EXPECT_FLOAT_EQ(Arm().x, 5);
    EXPECT_NEAR(AnimatorControllerPlayable::GetCurrentStateTime(node), 0.5, 1e-9);  // the run time carries over

    // A trigger fires one transition and is consumed by it.
    AnimatorControllerPlayable::SetTrigger(node, "jump");
    graph.Evaluate(0.1);
    EXPECT_EQ(AnimatorControllerPlayable::GetCurrentStateName(node), "Jump");
    graph.Evaluate(0.1);
    EXPECT_FLOAT_EQ(Arm().x, 9);
}

TEST_F(ControllerTest, ConditionsHoldTheStateUntilTheyPass) {
    auto node = AnimatorControllerPlayable::Create(graph, Locomotion());
    output.SetSourcePlayable(node);
    graph.Evaluate(3);  // exit time long past, but "moving" is false
    EXPECT_EQ(AnimatorControllerPlayable::GetCurrentStateName(node), "Idle");
    AnimatorControllerPlayable::SetTrigger(node, "jump");  // no transition from Idle uses it
    graph.Evaluate(0.1);
    EXPECT_EQ(AnimatorControllerPlayable::GetCurrentStateName(node), "Idle");
    AnimatorControllerPlayable::CrossFade(node, "Run", 1);
    graph.Evaluate(0.25);
    EXPECT_NEAR(Arm().x, 2, 1e-4);  // a quarter of the way from 1 to 5
    AnimatorControllerPlayable::Play(node, "Idle");
    graph.Evaluate(0);
    EXPECT_FLOAT_EQ(Arm().x, 1);
}

TEST_F(ControllerTest, BadNamesAndAssetsAreRefused) {
    auto node = AnimatorControllerPlayable::Create(graph, Locomotion());
    EXPECT_THROW(AnimatorControllerPlayable::SetFloat(node, "missing", 1), std::invalid_argument);
    EXPECT_THROW(AnimatorControllerPlayable::SetFloat(node, "moving", 1), std::invalid_argument);  // a bool
    EXPECT_THROW(AnimatorControllerPlayable::Play(node, "Swim"), std::invalid_argument);
    EXPECT_THROW(AnimatorControllerPlayable::GetBool(AnimationClipPlayable::Create(graph, Hold("h", 0)), "moving"),
                 std::invalid_argument);
    auto broken = Locomotion();
    broken->transitions[0].to = 7;
    EXPECT_THROW(AnimatorControllerPlayable::Create(graph, broken), std::invalid_argument);
    broken = Locomotion();
    broken->transitions[1].conditions[0].parameter = "nope";
    EXPECT_THROW(AnimatorControllerPlayable::Create(graph, broken), std::invalid_argument);
    EXPECT_THROW(AnimatorControllerPlayable::Create(graph, nullptr), std::invalid_argument);
    node.Destroy();
    EXPECT_THROW(AnimatorControllerPlayable::GetCurrentStateName(node), std::invalid_argument);
}

TEST_F(ControllerTest, ControllerStatesFireTheirEvents) {
    auto c = Locomotion();
    auto idle = std::const_pointer_cast<AnimationClip>(c->states[0].clip);
    idle->events.push_back({0.5, "Step", "left"});
    auto node = AnimatorControllerPlayable::Create(graph, c);
    output.SetSourcePlayable(node);
    graph.Evaluate(0.6);
    graph.Evaluate(1.0);  // past the next pass's 0.5 too
    EXPECT_EQ(log->calls, (std::vector<std::string>{"Step:left", "Step:left"}));
}

using BlendingTest = animtest::AnimationFixture;

// Two inputs holding nearby rotations, one stored with the opposite sign: without the hemisphere
// flip the two nearly cancel and the blend lands far from both.
TEST_F(BlendingTest, RotationsBlendTheShortWayWhateverTheirSign) {
    auto a = AnimationClipPlayable::Create(graph, Turn("a", AboutY(10)));
    auto b = AnimationClipPlayable::Create(graph, Turn("b", -AboutY(30)));
    auto mixer = AnimationMixerPlayable::Create(graph, 0, false);
    mixer.AddInput(a, 0, 0.5f);
    mixer.AddInput(b, 0, 0.5f);
    output.SetSourcePlayable(mixer);
    graph.Evaluate(0);
    EXPECT_LT(DegreesBetween(arm->transform().localRotation(), AboutY(20)), 0.01f);

    // The same through a layer override and a partial output weight (the rest rotation is identity).
    mixer.DisconnectInput(0);
    mixer.DisconnectInput(1);
    auto layers = AnimationLayerMixerPlayable::Create(graph, 2);
    layers.ConnectInput(0, a, 0, 1);
    layers.ConnectInput(1, b, 0, 0.5f);
    output.SetSourcePlayable(layers);
    graph.Evaluate(0);
    EXPECT_LT(DegreesBetween(arm->transform().localRotation(), AboutY(20)), 0.01f);
    layers.DisconnectInput(1);
    output.SetSourcePlayable(b);  // half-way from the rest rotation (none) to b's
    output.SetWeight(0.5f);
    graph.Evaluate(0);
    EXPECT_LT(DegreesBetween(arm->transform().localRotation(), AboutY(15)), 0.01f);
}

TEST_F(BlendingTest, AdditiveRotationLayerTurnsOnTopOfTheBase) {
    auto base = AnimationClipPlayable::Create(graph, Turn("base", AboutY(40)));
    auto add = AnimationClipPlayable::Create(graph, Turn("add", AboutY(20)));
    auto layers = AnimationLayerMixerPlayable::Create(graph, 2);
    layers.ConnectInput(0, base, 0, 1);
    layers.ConnectInput(1, add, 0, 0.5f);
    AnimationLayerMixerPlayable::SetLayerAdditive(layers, 1, true);
    output.SetSourcePlayable(layers);
    graph.Evaluate(0);
    EXPECT_LT(DegreesBetween(arm->transform().localRotation(), AboutY(50)), 0.05f);
}

TEST_F(BlendingTest, MaskKeepsALayerToItsBodyParts) {
    auto hand = GameObject::Create("hand");
    hand->transform().SetParent(&arm->transform());
    auto base = AnimationClipPlayable::Create(graph, Clip("base", {Curve("", "localPosition.y", {{0, 1}})}, WrapMode::Loop));
    auto wave = AnimationClipPlayable::Create(
        graph, Clip("wave", {Curve("", "localPosition.y", {{0, 8}}), Curve("arm", "localPosition.x", {{0, 3}}),
                             Curve("arm/hand", "localPosition.x", {{0, 4}}), Curve("", "_Glow", {{0, 2}})},
                    WrapMode::Loop));
    auto layers = AnimationLayerMixerPlayable::Create(graph, 2);
    layers.ConnectInput(0, base, 0, 1);
    layers.ConnectInput(1, wave, 0, 1);
    output.SetSourcePlayable(layers);
    auto mask = std::make_shared<AvatarMask>();
    mask->AddTransformPath("arm");  // the arm and everything below it
    AnimationLayerMixerPlayable::SetLayerMaskFromAvatarMask(layers, 1, mask);
    graph.Evaluate(0);
    EXPECT_FLOAT_EQ(RootY(), 1);  // the root is outside the mask: the base layer's
    EXPECT_FLOAT_EQ(Arm().x, 3);
    EXPECT_FLOAT_EQ(hand->transform().localPosition().x, 4);
    EXPECT_FLOAT_EQ(animator->GetFloat("_Glow"), 2);  // floats are never masked

    mask->SetTransformActive(0, false);  // a mask with no active entry admits nothing
    graph.Evaluate(0);
    EXPECT_FLOAT_EQ(Arm().x, 0);
    mask->SetTransformActive(0, true);
    mask->RemoveTransformPath("arm");
    mask->AddTransformPath("arm", false);  // the arm alone
    graph.Evaluate(0);
    EXPECT_FLOAT_EQ(Arm().x, 3);
    EXPECT_FLOAT_EQ(hand->transform().localPosition().x, 0);
    AnimationLayerMixerPlayable::SetLayerMaskFromAvatarMask(layers, 1, nullptr);
    graph.Evaluate(0);
    EXPECT_FLOAT_EQ(RootY(), 8);
    EXPECT_THROW(AnimationLayerMixerPlayable::SetLayerMaskFromAvatarMask(layers, 2, mask), std::out_of_range);
}

TEST_F(BlendingTest, AnimatedPropertiesCoverChannelsAtRest) {
    auto base = AnimationClipPlayable::Create(graph, Hold("base", 6));
    auto quiet = AnimationMixerPlayable::Create(graph, 0, false);  // an empty node on the top layer
    auto layers = AnimationLayerMixerPlayable::Create(graph, 2);
    layers.ConnectInput(0, base, 0, 1);
    layers.ConnectInput(1, quiet, 0, 1);
    output.SetSourcePlayable(layers);
    graph.Evaluate(0);
    EXPECT_FLOAT_EQ(Arm().x, 6);  // the empty layer covers nothing
    quiet.SetAnimatedProperties(Hold("props", 0));
    graph.Evaluate(0);
    EXPECT_FLOAT_EQ(Arm().x, 0);  // now it writes arm x, at the rest pose
}

class Inbox : public NotificationReceiver {
public:
    std::vector<std::string> got;
    void OnNotify(Playable origin, const std::shared_ptr<PlayableNotification>& n,
                  const std::shared_ptr<Object>& context) override {
        got.push_back(n->id + (origin.IsNull() ? ":null" : ":node") + (context ? ":" + context->name() : ""));
    }
};

TEST_F(BlendingTest, NotificationsReachReceiversAfterTheNextEvaluation) {
    auto node = AnimationClipPlayable::Create(graph, Hold("h", 1));
    output.SetSourcePlayable(node);
    auto inbox = std::make_shared<Inbox>();
    output.AddNotificationReceiver(inbox);
    output.AddNotificationReceiver(inbox);  // once only
    EXPECT_EQ(output.GetNotificationReceivers().size(), 1u);
    output.PushNotification(node, std::make_shared<PlayableNotification>("hit"), character);
    output.PushNotification(Playable{}, std::make_shared<PlayableNotification>("end"));
    EXPECT_TRUE(inbox->got.empty());
    graph.Evaluate(0);
    EXPECT_EQ(inbox->got, (std::vector<std::string>{"hit:node:hero", "end:null"}));
    graph.Evaluate(0);
    EXPECT_EQ(inbox->got.size(), 2u);
    output.RemoveNotificationReceiver(inbox);
    output.PushNotification(node, std::make_shared<PlayableNotification>("late"));
    graph.Evaluate(0);
    EXPECT_EQ(inbox->got.size(), 2u);
    EXPECT_THROW(output.PushNotification(node, nullptr), std::invalid_argument);

    output.SetUserData(character);
    output.SetReferenceObject(animator);
    EXPECT_EQ(output.GetUserData(), character);
    EXPECT_EQ(output.GetReferenceObject(), animator);
}

// Records the arm's x in Update and LateUpdate.
class Watcher : public Component {
public:
    Transform* arm = nullptr;
    float inUpdate = -1, inLateUpdate = -1;
    void Update() override { inUpdate = arm->localPosition().x; }
    void LateUpdate() override { inLateUpdate = arm->localPosition().x; }
};

TEST_F(BlendingTest, PlayerAdvancesGraphsBetweenUpdateAndLateUpdate) {
    auto node = AnimationClipPlayable::Create(graph, Clip("ramp", {Curve("arm", "localPosition.x", {{0, 0}, {10, 10}})},
                                                          WrapMode::Once));
    output.SetSourcePlayable(node);
    graph.Play();
    auto watcher = character->AddComponent<Watcher>();
    watcher->arm = &arm->transform();
    StepFrames(1);
    EXPECT_FLOAT_EQ(watcher->inUpdate, 0);
    EXPECT_NEAR(watcher->inLateUpdate, kFrameTime, 1e-5);
    player().set_timeScale(0.5);
    StepFrames(1);
    EXPECT_NEAR(node.GetTime(), 1.5 * kFrameTime, 1e-9);  // game time: scaled
    graph.SetTimeUpdateMode(DirectorUpdateMode::UnscaledGameTime);
    StepFrames(1);
    EXPECT_NEAR(node.GetTime(), 2.5 * kFrameTime, 1e-9);
}

}  // namespace
}  // namespace kz9::engine
