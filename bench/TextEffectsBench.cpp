// The text mesh effects over a 1,000-character text (fifty lines of nineteen letters, their breaks
// and a trailing space), each beside the plain mesh build of the same text in the same run. A
// rebuild reuses the graphic's vertex lists and the outline's working lists, so the figures are the
// effects' own work, not allocation.
#include <benchmark/benchmark.h>

#include <functional>
#include <memory>
#include <string>

#include "engine/core/Clock.h"
#include "engine/core/GameObject.h"
#include "engine/core/Player.h"
#include "engine/core/World.h"
#include "engine/gui/RectTransform.h"
#include "engine/gui/Text.h"
#include "engine/gui/TextEffects.h"

namespace {
using namespace kz9::engine;

std::string ThousandCharacters() {
    std::string s;
    for (int line = 0; line < 50; ++line) {
        if (line) s += '\n';
        s += std::string(19, static_cast<char>('a' + line % 26));
    }
    return s + ' ';
}

void Rebuilds(benchmark::State& state, const std::function<void(GameObject&)>& addEffects) {
    Player player(std::make_shared<ManualClock>());
    auto go = GameObject::CreateWith<RectTransform>("Label");
    RectOf(*go)->set_sizeDelta({400, 2000});
    auto text = go->AddComponent<Text>();
    text->set_fontSize(20);
    text->set_verticalOverflow(VerticalWrapMode::Overflow);
    text->set_text(ThousandCharacters());
    if (addEffects) addEffects(*go);
    for (auto _ : state) {
        text->SetVerticesDirty();
        benchmark::DoNotOptimize(text->mesh().vertices.data());
    }
    state.counters["vertices"] = static_cast<double>(text->mesh().vertices.size());
    DestroyImmediate(go);
}

void BM_TextMesh_Plain(benchmark::State& s) { Rebuilds(s, {}); }
void BM_TextMesh_Vertical(benchmark::State& s) { Rebuilds(s, [](GameObject& g) { g.AddComponent<TextVertical>(); }); }
void BM_TextMesh_Gradient(benchmark::State& s) { Rebuilds(s, [](GameObject& g) { g.AddComponent<TextGradient>(); }); }
void BM_TextMesh_Spacing(benchmark::State& s) { Rebuilds(s, [](GameObject& g) { g.AddComponent<TextSpacing>(); }); }
void BM_TextMesh_Outline(benchmark::State& s) { Rebuilds(s, [](GameObject& g) { g.AddComponent<CustomOutline>(); }); }
void BM_TextMesh_AllFour(benchmark::State& s) {
    Rebuilds(s, [](GameObject& g) {
        g.AddComponent<TextVertical>();
        g.AddComponent<TextGradient>();
        g.AddComponent<TextSpacing>();
        g.AddComponent<CustomOutline>();
    });
}

}  // namespace

BENCHMARK(BM_TextMesh_Plain);
BENCHMARK(BM_TextMesh_Vertical);
BENCHMARK(BM_TextMesh_Gradient);
BENCHMARK(BM_TextMesh_Spacing);
BENCHMARK(BM_TextMesh_Outline);
BENCHMARK(BM_TextMesh_AllFour);
