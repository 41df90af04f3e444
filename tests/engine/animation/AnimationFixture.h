#pragma once
// The animation tests' fixture: a character with an arm, its animator and an event log, one graph
// and one output, and small builders for curves and clips.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/animation/AnimationClip.h"
#include "engine/animation/Animator.h"
#include "engine/animation/PlayableGraph.h"
#include "support/EngineTest.h"

namespace kz9::engine::animtest {

// Records the animation events its object receives.
class EventLog : public Component {
public:
    std::vector<std::string> calls;
    bool ReceiveMessage(const std::string& method, const std::string& arg) override {
        calls.push_back(method + ":" + arg);
        return true;
    }
};

// Built by a function: braces alone could make a path string out of two literals as an iterator pair.
inline ClipCurve Curve(std::string path, std::string property, std::vector<ClipKey> keys) {
    ClipCurve c;
    c.path = std::move(path);
    c.property = std::move(property);
    c.keys = std::move(keys);
    return c;
}

inline std::shared_ptr<AnimationClip> Clip(std::string name, std::vector<ClipCurve> curves, WrapMode wrap,
                                    std::vector<AnimationEvent> events = {}) {
    auto c = std::make_shared<AnimationClip>();
    c->name = std::move(name);
    c->curves = std::move(curves);
    c->wrapMode = wrap;
    c->events = std::move(events);
    c->Normalize();
    return c;
}

// x of "arm" goes 0 → 10 over 2 s; y of the root goes 0 → 4 over 2 s.
inline std::shared_ptr<AnimationClip> Walk(WrapMode wrap = WrapMode::Once) {
    return Clip("walk",
                {Curve("arm", "localPosition.x", {{0, 0}, {2, 10}}), Curve("", "localPosition.y", {{0, 0}, {2, 4}})}, wrap);
}

class AnimationFixture : public test::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        character = GameObject::Create("hero");
        arm = GameObject::Create("arm");
        arm->transform().SetParent(&character->transform());
        arm->transform().set_localPosition({0, 0, 7});  // z is never animated: stays 7
        animator = character->AddComponent<Animator>();
        log = character->AddComponent<EventLog>();
        graph = PlayableGraph::Create("hero");
        output = AnimationPlayableOutput::Create(graph, "Animation", animator);
    }
    void TearDown() override {
        if (graph.IsValid()) graph.Destroy();
        EngineTest::TearDown();
    }
    glm::vec3 Arm() const { return arm->transform().localPosition(); }
    float RootY() const { return character->transform().localPosition().y; }

    std::shared_ptr<GameObject> character, arm;
    std::shared_ptr<Animator> animator;
    std::shared_ptr<EventLog> log;
    PlayableGraph graph;
    PlayableOutput output;
};

}  // namespace kz9::engine::animtest
