// Animated frames allocate nothing on the heap once running: characters whose graphs mix two looping
// clips (transform and float curves, an event each pass), a layer on top with a mask, and a
// controller cross-fading between two states.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "CountingAllocator.h"
#include "engine/animation/AnimationClip.h"
#include "engine/animation/Animator.h"
#include "engine/animation/AnimatorController.h"
#include "engine/animation/AvatarMask.h"
#include "engine/animation/PlayableGraph.h"
#include "support/EngineTest.h"

namespace kz9::test {
namespace {

using namespace engine;

struct StepCounter : Component {
    int steps = 0;
    bool IsBehaviour() const override { return false; }
    bool ReceiveMessage(const std::string& method, const std::string&) override {
        steps += method == "Step";
        return true;
    }
};

std::shared_ptr<AnimationClip> Swing(const std::string& name, float amount) {
    auto c = std::make_shared<AnimationClip>();
    c->name = name;
    c->wrapMode = WrapMode::Loop;
    for (const char* part : {"arm", "leg"}) {
        ClipCurve x;
        x.path = part;
        x.property = "localPosition.x";
        x.keys = {{0, 0}, {0.5, amount}, {1, 0}};
        c->curves.push_back(x);
        ClipCurve w;
        w.path = part;
        w.property = "localRotation.y";
        w.keys = {{0, 0}, {1, amount / 10}};
        c->curves.push_back(w);
    }
    ClipCurve glow;
    glow.property = "_Glow";
    glow.keys = {{0, 0}, {1, 1}};
    c->curves.push_back(glow);
    c->events.push_back({0.25, "Step", "left"});
    c->Normalize();
    return c;
}

class AnimationFrameAllocationTest : public EngineTest {};

TEST_F(AnimationFrameAllocationTest, PlayingGraphsAllocateNothingPerFrame) {
    auto walk = Swing("walk", 1), run = Swing("run", 3);
    auto mask = std::make_shared<AvatarMask>();
    mask->AddTransformPath("arm");
    auto controller = std::make_shared<AnimatorController>();
    controller->states = {{"Walk", walk}, {"Run", run}};
    AnimatorStateTransition there{0, 1, true, 0.5f, 0.3f, {}}, back{1, 0, true, 0.5f, 0.3f, {}};
    controller->transitions = {there, back};
    std::vector<std::shared_ptr<StepCounter>> counters;
    for (int i = 0; i < 4; ++i) {
        auto hero = GameObject::Create("hero" + std::to_string(i));
        for (const char* part : {"arm", "leg"}) GameObject::Create(part)->transform().SetParent(&hero->transform());
        auto animator = hero->AddComponent<Animator>();
        counters.push_back(hero->AddComponent<StepCounter>());
        auto graph = PlayableGraph::Create(hero->name());
        auto output = AnimationPlayableOutput::Create(graph, "Animation", animator);
        auto mixer = AnimationMixerPlayable::Create(graph, 2, true);
        mixer.ConnectInput(0, AnimationClipPlayable::Create(graph, walk), 0, 0.7f);
        mixer.ConnectInput(1, AnimationClipPlayable::Create(graph, run), 0, 0.3f);
        auto layers = AnimationLayerMixerPlayable::Create(graph, 2);
        layers.ConnectInput(0, mixer, 0, 1);
        layers.ConnectInput(1, AnimatorControllerPlayable::Create(graph, controller), 0, 0.5f);
        AnimationLayerMixerPlayable::SetLayerMaskFromAvatarMask(layers, 1, mask);
        output.SetSourcePlayable(layers);
        graph.Play();
    }
    // Event lists grow to the most events one frame has seen (walk, run and both controller states
    // can meet in one frame); after a few seconds every such frame has come round.
    StepFrames(300);
    for (int round = 0; round < 5; ++round) {
        AllocationCount count;
        StepFrames(120);
        EXPECT_EQ(count.count(), 0) << "round " << round;
    }
    EXPECT_GT(counters[0]->steps, 10);  // the events did fire meanwhile
}

}  // namespace
}  // namespace kz9::test
