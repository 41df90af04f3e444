// Evaluation of the animation graph: clip poses over time, loop and clamp, mixer and layer blending,
// speed, events once per pass, and handles that stay safe after their graph, node or output is gone.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/animation/AnimationClip.h"
#include "engine/animation/Animator.h"
#include "engine/animation/PlayableGraph.h"
#include "AnimationFixture.h"

namespace kz9::engine {
namespace {

using animtest::Clip;
using animtest::Curve;
using animtest::EventLog;
using animtest::Walk;
using PlayableGraphTest = animtest::AnimationFixture;

// Expected values follow from Walk, whose arm moves 5 units per second in x and whose root rises 2
// per second, over 2 seconds. The pose is sampled at a time set by hand, so wrapping and clamping
// are tested apart from time keeping.
TEST_F(PlayableGraphTest, ClipPoseAtTimesWithLoopAndClamp) {
    struct Case {
        WrapMode wrap;
        double time;
        float armX, rootY;
    };
    // Once clamps to the clip's ends, so 3.5 reads as 2 (10 and 4) and -1 as 0. Loop wraps in both
    // directions: 5 becomes 1, giving 5 and 2, and -0.5 becomes 1.5, giving 7.5 and 3.
    const Case cases[] = {
        {WrapMode::Once, 0, 0, 0},     {WrapMode::Once, 0.5, 2.5f, 1},  {WrapMode::Once, 2, 10, 4},
        {WrapMode::Once, 3.5, 10, 4},  {WrapMode::Once, -1, 0, 0},      {WrapMode::Loop, 0.5, 2.5f, 1},
        {WrapMode::Loop, 2.5, 2.5f, 1}, {WrapMode::Loop, 5, 5, 2},      {WrapMode::Loop, -0.5, 7.5f, 3},
    };
    for (const auto& c : cases) {
        auto node = AnimationClipPlayable::Create(graph, Walk(c.wrap));
        output.SetSourcePlayable(node);
        node.SetTime(c.time);
        // A step of zero samples the pose without moving the time just set.
        graph.Evaluate(0);
        SCOPED_TRACE(testing::Message() << (c.wrap == WrapMode::Loop ? "loop" : "once") << " at " << c.time);
        EXPECT_FLOAT_EQ(Arm().x, c.armX);
        EXPECT_FLOAT_EQ(RootY(), c.rootY);
        EXPECT_FLOAT_EQ(Arm().z, 7);  // unanimated channel keeps the rest pose
        node.Destroy();
    }
}

TEST_F(PlayableGraphTest, FloatPropertiesAndMissingPaths) {
    // Three targets in one clip: a float on the animator itself, a path that matches no object,
    // and a scale on the arm. The unmatched curve must not stop the other two from being applied.
    auto clip = Clip("fade", {Curve("", "_Alpha", {{0, 1}, {1, 0}}), Curve("no/such/bone", "localPosition.x", {{0, 5}}),
                              Curve("arm", "localScale.y", {{0, 3}})},
                     WrapMode::Once);
    auto node = AnimationClipPlayable::Create(graph, clip);
    output.SetSourcePlayable(node);
    node.SetTime(0.25);
    graph.Evaluate(0);
    // Alpha falls from 1 to 0 over one second, so a quarter second in it is 0.75.
    EXPECT_FLOAT_EQ(animator->GetFloat("_Alpha"), 0.75f);
    EXPECT_FLOAT_EQ(animator->GetFloat("unknown"), 0);
    EXPECT_EQ(arm->transform().localScale(), glm::vec3(1, 3, 1));
    EXPECT_EQ(Arm(), glm::vec3(0, 0, 7));  // position untouched: the clip does not animate it
    // The output's weight blends the whole pose with the rest pose: halfway between the rest scale
    // 1 and the clip's 3 is 2.
    output.SetWeight(0.5f);
    graph.Evaluate(0);
    EXPECT_FLOAT_EQ(arm->transform().localScale().y, 2);
}

TEST_F(PlayableGraphTest, TimeAdvancesBySpeedsAndOnlyWhilePlaying) {
    auto node = AnimationClipPlayable::Create(graph, Walk());
    output.SetSourcePlayable(node);
    graph.Evaluate(0.5);
    EXPECT_DOUBLE_EQ(node.GetTime(), 0.5);
    // The node's speed scales the step: 0.5 + 0.25 × 2 = 1.0, and the previous time is where the
    // step began.
    node.SetSpeed(2);
    graph.Evaluate(0.25);
    EXPECT_DOUBLE_EQ(node.GetTime(), 1.0);
    EXPECT_DOUBLE_EQ(node.GetPreviousTime(), 0.5);
    animator->set_speed(0.5f);
    graph.Evaluate(0.5);  // 0.5 s × animator 0.5 × node 2
    EXPECT_DOUBLE_EQ(node.GetTime(), 1.5);
    // Speed zero freezes the time but the pose is still applied: 1.5 seconds × 5 units gives the
    // arm's 7.5.
    node.SetSpeed(0);
    graph.Evaluate(1);
    EXPECT_DOUBLE_EQ(node.GetTime(), 1.5);
    EXPECT_FLOAT_EQ(Arm().x, 7.5f);
    node.SetSpeed(1);
    animator->set_speed(1);
    // Pause holds this node's time although the graph is still evaluated and both speeds are back
    // at 1.
    node.Pause();
    graph.Evaluate(1);
    EXPECT_DOUBLE_EQ(node.GetTime(), 1.5);
    node.Play();
    // The time runs on to 2.5, past the clip's 2 seconds. It is the sampling that clamps, not the
    // node's time, so IsDone has to compare against the length.
    graph.Evaluate(1);
    EXPECT_DOUBLE_EQ(node.GetTime(), 2.5);
    EXPECT_TRUE(node.IsDone());  // a once clip is done at its length
}

TEST_F(PlayableGraphTest, FrameStepMovesPlayingGraphsOnly) {
    auto node = AnimationClipPlayable::Create(graph, Walk());
    output.SetSourcePlayable(node);
    // UpdateAll takes the scaled step first and the unscaled one second. Unlike a direct Evaluate,
    // it skips a graph that has not been played.
    PlayableGraph::UpdateAll(0.5, 0.5);
    EXPECT_DOUBLE_EQ(node.GetTime(), 0);  // not started
    graph.Play();
    // The two steps differ from here on so that the result shows which one was used: the default
    // mode takes the first, 0.5.
    PlayableGraph::UpdateAll(0.5, 1);
    EXPECT_DOUBLE_EQ(node.GetTime(), 0.5);
    // Unscaled mode takes the second step, so the time goes from 0.5 to 1.5. Manual mode below
    // takes neither, and only a direct Evaluate would move the graph.
    graph.SetTimeUpdateMode(DirectorUpdateMode::UnscaledGameTime);
    PlayableGraph::UpdateAll(0.5, 1);
    EXPECT_DOUBLE_EQ(node.GetTime(), 1.5);
    graph.SetTimeUpdateMode(DirectorUpdateMode::Manual);
    PlayableGraph::UpdateAll(0.5, 1);
    EXPECT_DOUBLE_EQ(node.GetTime(), 1.5);
}

TEST_F(PlayableGraphTest, MixerBlendsByWeight) {
    // A curve with a single key holds its value at all times, so the blend results depend on the
    // weights alone.
    auto up = Clip("up", {Curve("arm", "localPosition.x", {{0, 10}})}, WrapMode::Loop);
    auto down = Clip("down", {Curve("arm", "localPosition.x", {{0, -10}}), Curve("", "localPosition.y", {{0, 8}})},
                     WrapMode::Loop);
    struct Case {
        bool normalize;
        float wUp, wDown, armX, rootY;
    };
    // Weights 0.75 and 0.25 give 0.75 × 10 − 0.25 × 10 = 5 for the arm and 0.25 × 8 = 2 for the
    // root. Normalizing turns 3 and 1 into those same weights, and 0.5 and 0 into 1 and 0, hence
    // the full 10. With no weight at all the rest pose stays.
    const Case cases[] = {
        {false, 1, 0, 10, 0},   {false, 0.75f, 0.25f, 5, 2}, {false, 0.5f, 0, 5, 0},  // short of 1: rest
        {true, 0.5f, 0, 10, 0}, {true, 3, 1, 5, 2},          {false, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        auto mixer = AnimationMixerPlayable::Create(graph, 0, c.normalize);
        auto a = AnimationClipPlayable::Create(graph, up), b = AnimationClipPlayable::Create(graph, down);
        // The mixer starts with no inputs, and AddInput returns the index of the port it appended.
        EXPECT_EQ(mixer.AddInput(a, 0, c.wUp), 0);
        EXPECT_EQ(mixer.AddInput(b, 0, c.wDown), 1);
        output.SetSourcePlayable(mixer);
        graph.Evaluate(0);
        SCOPED_TRACE(testing::Message() << c.normalize << " " << c.wUp << "/" << c.wDown);
        EXPECT_FLOAT_EQ(Arm().x, c.armX);
        EXPECT_FLOAT_EQ(RootY(), c.rootY);
        // Destroying the subgraph takes the connected clips with it, which plain Destroy on a
        // mixer does not do.
        mixer.DestroySubgraph();
        EXPECT_FALSE(a.IsValid());
        EXPECT_FALSE(b.IsValid());
    }
}

TEST_F(PlayableGraphTest, LayersOverrideOnlyWhatTheyAnimateAndAdd) {
    auto base = AnimationClipPlayable::Create(
        graph, Clip("base", {Curve("arm", "localPosition.x", {{0, 2}}), Curve("", "localPosition.y", {{0, 4}})}, WrapMode::Loop));
    auto wave = AnimationClipPlayable::Create(graph, Clip("wave", {Curve("arm", "localPosition.x", {{0, 10}})}, WrapMode::Loop));
    auto layers = AnimationLayerMixerPlayable::Create(graph, 2);
    // Input 0 is the base and input 1 is laid over it. Layer weights are not shares of a sum: the
    // base has 1 while the wave has 0.5.
    layers.ConnectInput(0, base, 0, 1);
    layers.ConnectInput(1, wave, 0, 0.5f);
    output.SetSourcePlayable(layers);
    graph.Evaluate(0);
    EXPECT_FLOAT_EQ(Arm().x, 6);    // halfway from 2 toward 10
    EXPECT_FLOAT_EQ(RootY(), 4);    // the wave layer leaves the root alone
    // Additive changes what the layer contributes: its offset from the rest pose, scaled by its
    // weight, goes on top of the base instead of pulling the base toward it.
    AnimationLayerMixerPlayable::SetLayerAdditive(layers, 1, true);
    EXPECT_TRUE(AnimationLayerMixerPlayable::IsLayerAdditive(layers, 1));
    graph.Evaluate(0);
    EXPECT_FLOAT_EQ(Arm().x, 7);    // 2 + 0.5 × (10 − rest 0)
    // The two failures differ in kind: layer 2 is outside the two ports of a proper layer mixer,
    // while a clip node is the wrong type of playable however valid its handle is.
    EXPECT_THROW(AnimationLayerMixerPlayable::IsLayerAdditive(layers, 2), std::out_of_range);
    EXPECT_THROW(AnimationLayerMixerPlayable::IsLayerAdditive(base, 0), std::invalid_argument);
}

TEST_F(PlayableGraphTest, EventsFireOncePerPassEvenWhenAFrameSkipsThem) {
    auto clip = Clip("attack", {Curve("arm", "localPosition.x", {{0, 0}, {1, 1}})}, WrapMode::Loop,
                     {{0.25, "PlayEffect", "hand"}, {0.75, "PlayEffect", "foot"}});
    auto node = AnimationClipPlayable::Create(graph, clip);
    output.SetSourcePlayable(node);
    struct Step {
        double dt;
        std::vector<std::string> calls;
    };
    // The node's time carries over between steps: 0.2, 0.3, 0.3, 0.8, 2.3. The last step crosses
    // 1.25, 1.75 and 2.25 in the one-second loop, so hand fires twice with foot between, in time
    // order.
    const Step steps[] = {
        {0.2, {}},
        {0.1, {"PlayEffect:hand"}},
        {0, {}},                                                       // standing still fires nothing
        {0.5, {"PlayEffect:foot"}},                                    // 0.3 → 0.8
        {1.5, {"PlayEffect:hand", "PlayEffect:foot", "PlayEffect:hand"}},  // 0.8 → 2.3 over a wrap
    };
    for (const auto& s : steps) {
        // Cleared per step so that a late or repeated event is blamed on the step that caused it.
        log->calls.clear();
        graph.Evaluate(s.dt);
        EXPECT_EQ(log->calls, s.calls) << "step by " << s.dt << " to " << node.GetTime();
    }
    // A node with no weight in the pose fires nothing; a jump by SetTime fires nothing either.
    auto mixer = AnimationMixerPlayable::Create(graph, 0, false);
    output.SetSourcePlayable(mixer);
    mixer.AddInput(node, 0, 0);
    log->calls.clear();
    // One second is a full pass of the clip and would cross both events, but the node's input
    // weight is zero.
    graph.Evaluate(1);
    // The jump lands on 10 before the node gets its weight back. The zero step that follows covers
    // no interval, so the events skipped by the jump stay silent.
    node.SetTime(10);
    mixer.SetInputWeight(node, 1);
    graph.Evaluate(0);
    EXPECT_TRUE(log->calls.empty());
}

TEST_F(PlayableGraphTest, OnceClipFiresItsLastEventAtTheEndAndNothingAfter) {
    auto clip = Clip("hit", {}, WrapMode::Once, {{0, "Start", ""}, {1, "End", ""}});
    auto node = AnimationClipPlayable::Create(graph, clip);
    output.SetSourcePlayable(node);
    // The steps cover 0 to 0.5, then up to 2.5, then up to 4.5. An event at time 0 belongs to the
    // first step, and one exactly at the clip's end fires when the end is passed, then not again.
    graph.Evaluate(0.5);
    graph.Evaluate(2);
    graph.Evaluate(2);
    EXPECT_EQ(log->calls, (std::vector<std::string>{"Start:", "End:"}));
}

TEST_F(PlayableGraphTest, ReceiverMayDestroyTheGraphDuringDelivery) {
    // Tears the graph down from inside Evaluate, while the graph is still delivering its events,
    // so evaluation must not touch its nodes once a receiver has run.
    struct Destroyer : Component {
        PlayableGraph* graph = nullptr;
        bool ReceiveMessage(const std::string&, const std::string&) override {
            // The check keeps a further message from calling Destroy through a handle that is
            // already stale, which would throw.
            if (graph->IsValid()) graph->Destroy();
            return true;
        }
    };
    auto d = character->AddComponent<Destroyer>();
    d->graph = &graph;
    auto node = AnimationClipPlayable::Create(graph, Clip("e", {Curve("arm", "localPosition.x", {{0, 0}, {1, 1}})}, WrapMode::Loop,
                                                           {{0.1, "PlayEffect", "x"}}));
    output.SetSourcePlayable(node);
    // The step from 0 to 0.5 crosses the event at 0.1 once, so the log must hold exactly one call
    // even though the graph is gone afterwards.
    graph.Evaluate(0.5);
    EXPECT_FALSE(graph.IsValid());
    EXPECT_FALSE(node.IsValid());
    EXPECT_EQ(log->calls.size(), 1u);
}

TEST_F(PlayableGraphTest, StaleAndNullHandlesAreReportedNeverFollowed) {
    auto node = AnimationClipPlayable::Create(graph, Walk());
    node.Destroy();
    // The slot is reused by the next node; the old handle must not reach it.
    auto next = AnimationMixerPlayable::Create(graph, 1, false);
    // Both handles carry the same index, so validity must rest on more than the index.
    EXPECT_EQ(next.index, node.index);
    EXPECT_FALSE(node.IsValid());
    EXPECT_TRUE(next.IsValid());
    // Stale and null are separate states: IsNull is true for a handle that was default-made, not
    // for one whose node has been destroyed.
    EXPECT_FALSE(node.IsNull());
    EXPECT_TRUE(Playable{}.IsNull());
    EXPECT_THROW(node.GetTime(), std::invalid_argument);
    EXPECT_THROW(Playable{}.SetSpeed(1), std::invalid_argument);
    EXPECT_THROW(next.ConnectInput(0, node, 0, 1), std::invalid_argument);
    // The mixer has one input, so both 1 and -1 lie outside its ports. A bad port is out_of_range,
    // whereas a bad handle is invalid_argument.
    EXPECT_THROW(next.GetInputWeight(1), std::out_of_range);
    EXPECT_THROW(next.GetInputWeight(-1), std::out_of_range);
    EXPECT_THROW(AnimationClipPlayable::GetAnimationClip(next), std::invalid_argument);

    // Copies taken before the graph goes: validity is looked up through the handle, so copies turn
    // stale together with the originals.
    auto kept = next;
    PlayableGraph old = graph;
    graph.Destroy();
    graph = PlayableGraph::Create("again");  // reuses the graph slot
    EXPECT_EQ(graph.index, old.index);
    EXPECT_FALSE(old.IsValid());
    EXPECT_FALSE(kept.IsValid());
    EXPECT_FALSE(output.IsOutputValid());
    EXPECT_THROW(old.Evaluate(0), std::invalid_argument);
    EXPECT_THROW(kept.GetInputCount(), std::invalid_argument);
    EXPECT_THROW(output.GetWeight(), std::invalid_argument);
    EXPECT_THROW(PlayableOutput{}.SetWeight(1), std::invalid_argument);
    EXPECT_THROW(AnimationClipPlayable::Create(graph, nullptr), std::invalid_argument);
}

TEST_F(PlayableGraphTest, ConnectionsRefuseCyclesAndBusyPortsAndTrackBothEnds) {
    auto a = AnimationMixerPlayable::Create(graph, 1, false);
    auto b = AnimationMixerPlayable::Create(graph, 1, false);
    auto clip = AnimationClipPlayable::Create(graph, Walk());
    a.ConnectInput(0, b, 0, 1);
    EXPECT_EQ(a.GetInput(0), b);
    EXPECT_EQ(b.GetOutput(0), a);
    // Port 0 of b is still free here, so the loop from a through b back to a is the sole reason to
    // refuse.
    EXPECT_THROW(b.ConnectInput(0, a, 0, 1), std::invalid_argument);      // cycle
    EXPECT_THROW(a.ConnectInput(0, clip, 0, 1), std::invalid_argument);   // input busy
    b.ConnectInput(0, clip, 0, 0.3f);
    // AddInput has to append a port and connect it. When the connection is refused the new port
    // must go too, or a would keep an empty second input.
    EXPECT_THROW(a.AddInput(clip, 0, 1), std::invalid_argument);          // clip's port busy
    EXPECT_EQ(a.GetInputCount(), 1);                                      // the failed add left nothing
    EXPECT_FLOAT_EQ(b.GetInputWeight(0), 0.3f);
    // Disconnecting clears both ends, which frees the clip's output port for the AddInput on a
    // below.
    b.DisconnectInput(0);
    EXPECT_TRUE(b.GetInput(0).IsNull());
    EXPECT_TRUE(clip.GetOutput(0).IsNull());
    EXPECT_EQ(a.AddInput(clip, 0, 1), 1);
    clip.Destroy();
    EXPECT_TRUE(a.GetInput(1).IsNull());
    output.SetSourcePlayable(a);
    // Destroying a node detaches it from its neighbours: the graph output loses its source and b
    // loses its consumer, but b itself lives on.
    a.Destroy();
    EXPECT_TRUE(output.GetSourcePlayable().IsNull());
    EXPECT_TRUE(b.GetOutput(0).IsNull());
}

}  // namespace
}  // namespace kz9::engine
