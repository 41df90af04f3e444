// One frame of 200 characters, each with 60 animated transforms and a graph mixing two looping clips
// (position and rotation curves on every transform, five keys each), beside a plain loop that samples
// the same curves at the same times and blends them into flat arrays, in the same run. The graph's
// figure adds the time stepping, the binding lookups, the hemisphere check and the writes to the
// transforms.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/animation/AnimationClip.h"
#include "engine/animation/Animator.h"
#include "engine/animation/PlayableGraph.h"
#include "engine/core/Clock.h"
#include "engine/core/GameObject.h"
#include "engine/core/Player.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"

namespace {
using namespace kz9::engine;

constexpr int kCharacters = 200;
constexpr int kBones = 60;
constexpr double kFrame = 1.0 / 60;

std::shared_ptr<AnimationClip> Cycle(const std::string& name, float amount) {
    auto c = std::make_shared<AnimationClip>();
    c->name = name;
    c->wrapMode = WrapMode::Loop;
    const char* properties[] = {"localPosition.x", "localPosition.y", "localPosition.z", "localRotation.x",
                                "localRotation.y", "localRotation.z", "localRotation.w"};
    for (int b = 0; b < kBones; ++b)
        for (int p = 0; p < 7; ++p) {
            ClipCurve curve;
            curve.path = "b" + std::to_string(b);
            curve.property = properties[p];
            for (int k = 0; k < 5; ++k)
                curve.keys.push_back({k * 0.25, p == 6 ? 1.f : amount * static_cast<float>((k * 7 + b + p) % 5) / 5});
            c->curves.push_back(curve);
        }
    c->Normalize();
    return c;
}

struct Crowd {
    Player player{std::make_shared<ManualClock>()};
    std::shared_ptr<AnimationClip> walk = Cycle("walk", 1), run = Cycle("run", 2);
    std::vector<PlayableGraph> graphs;

    Crowd() {
        for (int i = 0; i < kCharacters; ++i) {
            auto hero = GameObject::Create("hero" + std::to_string(i));
            for (int b = 0; b < kBones; ++b)
                GameObject::Create("b" + std::to_string(b))->transform().SetParent(&hero->transform());
            auto animator = hero->AddComponent<Animator>();
            auto graph = PlayableGraph::Create(hero->name());
            auto output = AnimationPlayableOutput::Create(graph, "Animation", animator);
            auto mixer = AnimationMixerPlayable::Create(graph, 2, false);
            mixer.ConnectInput(0, AnimationClipPlayable::Create(graph, walk), 0, 0.6f);
            mixer.ConnectInput(1, AnimationClipPlayable::Create(graph, run), 0, 0.4f);
            output.SetSourcePlayable(mixer);
            graph.Play();
            graphs.push_back(graph);
        }
    }
    ~Crowd() {
        for (auto& g : graphs) g.Destroy();
    }
};

void BM_Animation_Graph200x60TwoClipMixer(benchmark::State& state) {
    Crowd crowd;
    PlayableGraph::UpdateAll(kFrame, kFrame);  // binds every clip once
    for (auto _ : state) PlayableGraph::UpdateAll(kFrame, kFrame);
    state.counters["characters"] = kCharacters;
    state.counters["curves"] = static_cast<double>(crowd.walk->curves.size() * 2 * kCharacters);
}

// The same curves sampled and blended by hand: no graph, no bindings, no transforms.
void BM_Animation_PlainCurveLoop(benchmark::State& state) {
    auto walk = Cycle("walk", 1), run = Cycle("run", 2);
    std::vector<double> times(kCharacters, 0);
    std::vector<float> pose(walk->curves.size() * kCharacters);
    for (auto _ : state) {
        for (int c = 0; c < kCharacters; ++c) {
            double t = times[c] += kFrame;
            double ta = walk->ClipTime(t), tb = run->ClipTime(t);
            float* out = pose.data() + c * walk->curves.size();
            for (std::size_t i = 0; i < walk->curves.size(); ++i)
                out[i] = 0.6f * walk->curves[i].Evaluate(ta) + 0.4f * run->curves[i].Evaluate(tb);
        }
        benchmark::DoNotOptimize(pose.data());
    }
    state.counters["characters"] = kCharacters;
}

}  // namespace

BENCHMARK(BM_Animation_Graph200x60TwoClipMixer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Animation_PlainCurveLoop)->Unit(benchmark::kMillisecond);
