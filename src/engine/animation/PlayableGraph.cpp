#include "engine/animation/PlayableGraph.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <stdexcept>

#include "engine/animation/AnimationClip.h"
#include "engine/animation/Animator.h"
#include "engine/core/StaticState.h"

namespace kz9::engine {

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();
// A frame that skips more loop passes than this fires the events of this many only.
constexpr long kMaxEventPasses = 1000;

struct Input {
    Playable source;
    int port = 0;
    float weight = 0;
};

struct Node {
    PlayableKind kind = PlayableKind::Clip;
    std::shared_ptr<const AnimationClip> clip;
    bool normalizeWeights = false;
    bool applyFootIK = true, applyPlayableIK = false;
    std::vector<Input> inputs;
    std::vector<Playable> outputs;  // the consumer of each output port
    std::vector<bool> additive;     // per layer, layer mixers only
    double time = 0, previousTime = 0, speed = 1, duration = kInfinity, delay = 0, delayLeft = 0;
    float leadTime = 0;
    PlayState playState = PlayState::Playing;
    bool done = false, propagateSetTime = false;
    PlayableTraversalMode traversal = PlayableTraversalMode::Mix;
    unsigned long long advanced = 0, evented = 0;  // evaluation stamps
};

struct Output {
    std::string name;
    std::weak_ptr<Animator> target;
    Playable source;
    int port = 0;
    float weight = 1;
};

template <class T>
struct Slot {
    std::uint32_t generation = 0;
    std::optional<T> value;
};

struct Pose {
    std::vector<float> values;
    std::vector<unsigned char> covered;  // channels some input animates
};

struct GraphData {
    std::string name;
    DirectorUpdateMode mode = DirectorUpdateMode::GameTime;
    bool playing = false;
    std::vector<Slot<Node>> nodes;
    std::vector<Slot<Output>> outputs;
    std::vector<Pose> scratch;  // one pose per evaluation depth, kept between frames
    std::vector<std::shared_ptr<Animator>> driven;  // animators of the last evaluation
    unsigned long long stamp = 0;
};

std::vector<Slot<GraphData>>& Graphs() {
    static std::vector<Slot<GraphData>> graphs;
    return graphs;
}

[[noreturn]] void Invalid(const char* what) { throw std::invalid_argument(what); }

template <class T>
std::uint32_t Claim(std::vector<Slot<T>>& slots) {
    for (std::uint32_t i = 0; i < slots.size(); ++i)
        if (!slots[i].value) return i;
    slots.emplace_back();
    return static_cast<std::uint32_t>(slots.size() - 1);
}

GraphData& G(PlayableGraph h) {
    auto& graphs = Graphs();
    if (h.generation == 0 || h.index >= graphs.size() || graphs[h.index].generation != h.generation ||
        !graphs[h.index].value)
        Invalid("the playable graph is invalid (null or destroyed)");
    return *graphs[h.index].value;
}

Node* TryNode(Playable p) {
    auto& graphs = Graphs();
    if (p.generation == 0 || p.graph.generation == 0 || p.graph.index >= graphs.size()) return nullptr;
    auto& gs = graphs[p.graph.index];
    if (gs.generation != p.graph.generation || !gs.value || p.index >= gs.value->nodes.size()) return nullptr;
    auto& ns = gs.value->nodes[p.index];
    return ns.generation == p.generation && ns.value ? &*ns.value : nullptr;
}

Node& N(Playable p) {
    Node* n = TryNode(p);
    if (!n) Invalid("the playable is invalid (null or destroyed)");
    return *n;
}

Node& N(Playable p, PlayableKind kind, const char* what) {
    Node& n = N(p);
    if (n.kind != kind) Invalid(what);
    return n;
}

Output& O(PlayableOutput h) {
    GraphData* g = nullptr;
    if (h.generation != 0) {
        try {
            g = &G(h.graph);
        } catch (const std::invalid_argument&) {
        }
    }
    if (!g || h.index >= g->outputs.size() || g->outputs[h.index].generation != h.generation ||
        !g->outputs[h.index].value)
        Invalid("the playable output is invalid (null or destroyed)");
    return *g->outputs[h.index].value;
}

Input& InputAt(Node& n, int index) {
    if (index < 0 || index >= static_cast<int>(n.inputs.size())) throw std::out_of_range("input index out of range");
    return n.inputs[index];
}

// Whether `target` feeds `from` (or is it).
bool Feeds(Playable target, Playable from) {
    if (target == from) return true;
    Node* n = TryNode(from);
    if (!n) return false;
    for (const auto& in : n->inputs)
        if (!in.source.IsNull() && Feeds(target, in.source)) return true;
    return false;
}

void Unlink(Input& in) {
    if (Node* src = TryNode(in.source))
        if (in.port >= 0 && in.port < static_cast<int>(src->outputs.size())) src->outputs[in.port] = {};
    in.source = {};
}

Playable NewNode(PlayableGraph graph, Node node) {
    GraphData& g = G(graph);
    std::uint32_t i = Claim(g.nodes);
    auto& slot = g.nodes[i];
    slot.value = std::move(node);
    slot.value->outputs.resize(1);
    return {graph, i, ++slot.generation};
}

// ---- evaluation ----

void Advance(Node& n, double dt, unsigned long long stamp) {
    if (n.advanced == stamp) return;
    n.advanced = stamp;
    n.previousTime = n.time;
    if (n.playState != PlayState::Playing) return;
    if (n.delayLeft > 0) {
        n.delayLeft -= dt;
        if (n.delayLeft > 0) return;
        dt = -n.delayLeft;
        n.delayLeft = 0;
    }
    double local = dt * n.speed;
    n.time += local;
    if (n.time >= n.duration) n.done = true;
    for (const auto& in : n.inputs)
        if (Node* src = TryNode(in.source)) Advance(*src, local, stamp);
}

void QueueEvents(const Node& n, Animator& animator) {
    const AnimationClip& clip = *n.clip;
    if (clip.events.empty() || n.time == n.previousTime) return;
    double a = n.previousTime, b = n.time, len = clip.length;
    int count = static_cast<int>(clip.events.size());
    if (clip.wrapMode == WrapMode::Loop && len > 0) {
        // Unwrapped: every pass between the two times fires each of its events once.
        bool forward = b > a;
        double lo = std::min(a, b), hi = std::max(a, b);
        long first = static_cast<long>(std::floor(lo / len)), last = static_cast<long>(std::floor(hi / len));
        if (last - first > kMaxEventPasses) first = last - kMaxEventPasses;
        for (long k = forward ? first : last; forward ? k <= last : k >= first; k += forward ? 1 : -1)
            for (int j = 0; j < count; ++j) {
                int e = forward ? j : count - 1 - j;
                double t = k * len + clip.events[e].time;
                if (forward ? (t >= lo && t < hi) : (t > lo && t <= hi)) animator.QueueEvent(n.clip, e);
            }
        return;
    }
    double ca = std::clamp(a, 0.0, len), cb = std::clamp(b, 0.0, len);
    if (ca == cb) return;
    for (int j = 0; j < count; ++j) {
        if (cb > ca) {
            double t = clip.events[j].time;
            if ((t >= ca && t < cb) || (t == len && cb == len)) animator.QueueEvent(n.clip, j);
        } else {
            int e = count - 1 - j;
            double t = clip.events[e].time;
            if ((t <= ca && t > cb) || (t == 0 && cb == 0)) animator.QueueEvent(n.clip, e);
        }
    }
}

// Binds every clip below p and returns the depth of the tree (1 for a lone node).
std::size_t BindTree(Playable p, Animator& animator) {
    Node* n = TryNode(p);
    if (!n) return 1;
    if (n->kind == PlayableKind::Clip && n->clip) animator.Bind(n->clip);
    std::size_t depth = 0;
    for (const auto& in : n->inputs) depth = std::max(depth, BindTree(in.source, animator));
    return depth + 1;
}

// Writes the node's pose into g.scratch[depth]; `weight` is its share in the final pose, and clips
// with none fire no events.
void EvalNode(GraphData& g, Playable p, std::size_t depth, float weight, Animator& animator) {
    Pose& out = g.scratch[depth];
    const auto& rest = animator.restPose();
    std::copy(rest.begin(), rest.end(), out.values.begin());
    std::fill(out.covered.begin(), out.covered.end(), 0);
    Node* n = TryNode(p);
    if (!n) return;
    if (n->kind == PlayableKind::Clip) {
        if (!n->clip) return;
        const auto& channels = animator.Bind(n->clip);
        double t = n->clip->ClipTime(n->time);
        for (std::size_t i = 0; i < channels.size(); ++i) {
            if (channels[i] < 0) continue;
            out.values[channels[i]] = n->clip->curves[i].Evaluate(t);
            out.covered[channels[i]] = 1;
        }
        if (weight > 0 && n->evented != g.stamp) {
            n->evented = g.stamp;
            QueueEvents(*n, animator);
        }
        return;
    }
    Pose& in = g.scratch[depth + 1];  // sized by Evaluate
    std::size_t inputs = n->traversal == PlayableTraversalMode::Passthrough ? std::min<std::size_t>(1, n->inputs.size())
                                                                            : n->inputs.size();
    std::size_t ch = rest.size();
    if (n->kind == PlayableKind::Mixer) {
        float sum = 0;
        for (std::size_t i = 0; i < inputs; ++i)
            if (TryNode(n->inputs[i].source) && n->inputs[i].weight > 0) sum += n->inputs[i].weight;
        float scale = n->normalizeWeights && sum > 0 ? 1 / sum : 1;
        std::fill(out.values.begin(), out.values.end(), 0.f);
        float used = 0;
        for (std::size_t i = 0; i < inputs; ++i) {
            const Input& input = n->inputs[i];
            if (!TryNode(input.source) || input.weight <= 0) continue;
            float w = input.weight * scale;
            used += w;
            EvalNode(g, input.source, depth + 1, weight * w, animator);
            for (std::size_t c = 0; c < ch; ++c) {
                out.values[c] += w * in.values[c];
                out.covered[c] |= in.covered[c];
            }
        }
        // What the weights leave short of 1 stays at the rest pose.
        if (used < 1)
            for (std::size_t c = 0; c < ch; ++c) out.values[c] += (1 - used) * rest[c];
        return;
    }
    // Layer mixer.
    for (std::size_t i = 0; i < inputs; ++i) {
        const Input& input = n->inputs[i];
        if (!TryNode(input.source) || input.weight <= 0) continue;
        float w = input.weight;
        bool additive = i < n->additive.size() && n->additive[i];
        EvalNode(g, input.source, depth + 1, weight * w, animator);
        for (std::size_t c = 0; c < ch; ++c) {
            if (!in.covered[c]) continue;
            out.values[c] += additive ? w * (in.values[c] - rest[c]) : w * (in.values[c] - out.values[c]);
            out.covered[c] = 1;
        }
    }
}

}  // namespace

KZ9_STATIC_RESET(PlayableGraph) { PlayableGraph::DestroyAll(); }

// ---- graph ----

PlayableGraph PlayableGraph::Create(const std::string& name) {
    auto& graphs = Graphs();
    std::uint32_t i = Claim(graphs);
    graphs[i].value.emplace();
    graphs[i].value->name = name;
    return {i, ++graphs[i].generation};
}

bool PlayableGraph::IsValid() const {
    auto& graphs = Graphs();
    return generation != 0 && index < graphs.size() && graphs[index].generation == generation && graphs[index].value;
}

void PlayableGraph::Destroy() {
    G(*this);
    Graphs()[index].value.reset();
}

const std::string& PlayableGraph::GetEditorName() const { return G(*this).name; }
void PlayableGraph::Play() { G(*this).playing = true; }
void PlayableGraph::Stop() { G(*this).playing = false; }
bool PlayableGraph::IsPlaying() const { return G(*this).playing; }
DirectorUpdateMode PlayableGraph::GetTimeUpdateMode() const { return G(*this).mode; }
void PlayableGraph::SetTimeUpdateMode(DirectorUpdateMode mode) { G(*this).mode = mode; }

int PlayableGraph::GetPlayableCount() const {
    const auto& nodes = G(*this).nodes;
    return static_cast<int>(std::count_if(nodes.begin(), nodes.end(), [](const auto& s) { return s.value.has_value(); }));
}

int PlayableGraph::GetOutputCount() const {
    const auto& outputs = G(*this).outputs;
    return static_cast<int>(
        std::count_if(outputs.begin(), outputs.end(), [](const auto& s) { return s.value.has_value(); }));
}

void PlayableGraph::Evaluate(double dt) {
    GraphData& g = G(*this);
    ++g.stamp;
    g.driven.clear();
    for (auto& slot : g.outputs) {
        if (!slot.value) continue;
        auto animator = slot.value->target.lock();
        Node* src = TryNode(slot.value->source);
        if (!animator || animator->IsDestroyed() || !src) continue;
        Advance(*src, dt * animator->speed(), g.stamp);
    }
    for (auto& slot : g.outputs) {
        if (!slot.value) continue;
        const Output& out = *slot.value;
        auto animator = out.target.lock();
        if (!animator || animator->IsDestroyed() || !TryNode(out.source)) continue;
        // Channels are fixed from here to the end of this output; the scratch poses only grow.
        std::size_t depth = BindTree(out.source, *animator) + 1;
        std::size_t ch = animator->restPose().size();
        if (g.scratch.size() < depth) g.scratch.resize(depth);
        for (auto& p : g.scratch) {
            p.values.resize(ch);
            p.covered.resize(ch);
        }
        EvalNode(g, out.source, 0, out.weight, *animator);
        Pose& pose = g.scratch[0];
        if (out.weight < 1) {
            const auto& rest = animator->restPose();
            float w = std::max(out.weight, 0.f);
            for (std::size_t c = 0; c < ch; ++c) pose.values[c] = rest[c] + w * (pose.values[c] - rest[c]);
        }
        animator->Apply(pose.values);
        g.driven.push_back(std::move(animator));
    }
    // Receivers may destroy this graph or evaluate it again: deliver from a list of our own, and hand
    // its storage back when the graph is still there.
    std::vector<std::shared_ptr<Animator>> driven;
    driven.swap(g.driven);
    for (const auto& a : driven) a->DeliverEvents();
    driven.clear();
    if (IsValid() && G(*this).driven.empty()) G(*this).driven.swap(driven);
}

void PlayableGraph::UpdateAll(double scaledDelta, double unscaledDelta) {
    auto& graphs = Graphs();
    for (std::uint32_t i = 0; i < graphs.size(); ++i) {
        auto& slot = graphs[i];
        if (!slot.value || !slot.value->playing || slot.value->mode == DirectorUpdateMode::Manual) continue;
        double dt = slot.value->mode == DirectorUpdateMode::GameTime ? scaledDelta : unscaledDelta;
        PlayableGraph{i, slot.generation}.Evaluate(dt);
    }
}

int PlayableGraph::LiveCount() {
    const auto& graphs = Graphs();
    return static_cast<int>(std::count_if(graphs.begin(), graphs.end(), [](const auto& s) { return s.value.has_value(); }));
}

void PlayableGraph::DestroyAll() {
    // Generations stay: handles from before the reset must not come back to life.
    for (auto& slot : Graphs()) slot.value.reset();
}

// ---- nodes ----

bool Playable::IsValid() const { return TryNode(*this) != nullptr; }
PlayableKind Playable::GetKind() const { return N(*this).kind; }

PlayableGraph Playable::GetGraph() const {
    N(*this);
    return graph;
}

void Playable::Destroy() {
    Node& n = N(*this);
    for (auto& in : n.inputs) Unlink(in);
    for (auto& consumer : n.outputs)
        if (Node* c = TryNode(consumer))
            for (auto& in : c->inputs)
                if (in.source == *this) in.source = {};
    GraphData& g = G(graph);
    for (auto& slot : g.outputs)
        if (slot.value && slot.value->source == *this) slot.value->source = {};
    g.nodes[index].value.reset();
}

void Playable::DestroySubgraph() {
    Node& n = N(*this);
    std::vector<Playable> sources;
    for (const auto& in : n.inputs)
        if (!in.source.IsNull()) sources.push_back(in.source);
    Destroy();
    for (auto& s : sources)
        if (s.IsValid()) s.DestroySubgraph();
}

int Playable::GetInputCount() const { return static_cast<int>(N(*this).inputs.size()); }

void Playable::SetInputCount(int count) {
    if (count < 0) throw std::out_of_range("input count must not be negative");
    Node& n = N(*this);
    for (std::size_t i = count; i < n.inputs.size(); ++i) Unlink(n.inputs[i]);
    n.inputs.resize(count);
    if (n.kind == PlayableKind::LayerMixer) n.additive.resize(count, false);
}

int Playable::GetOutputCount() const { return static_cast<int>(N(*this).outputs.size()); }

void Playable::SetOutputCount(int count) {
    if (count < 0) throw std::out_of_range("output count must not be negative");
    Node& n = N(*this);
    for (std::size_t i = count; i < n.outputs.size(); ++i)
        if (Node* c = TryNode(n.outputs[i]))
            for (auto& in : c->inputs)
                if (in.source == *this && in.port == static_cast<int>(i)) in.source = {};
    n.outputs.resize(count);
}

void Playable::ConnectInput(int inputIndex, Playable source, int sourceOutputIndex, float weight) {
    Node& n = N(*this);
    Node& src = N(source);
    if (!(source.graph == graph)) Invalid("cannot connect nodes of two graphs");
    Input& in = InputAt(n, inputIndex);
    if (!in.source.IsNull() && TryNode(in.source)) Invalid("that input is connected already; disconnect it first");
    if (sourceOutputIndex < 0 || sourceOutputIndex >= static_cast<int>(src.outputs.size()))
        throw std::out_of_range("source output index out of range");
    if (TryNode(src.outputs[sourceOutputIndex])) Invalid("that output of the source is connected already");
    if (Feeds(*this, source)) Invalid("the connection would make a cycle");
    in = {source, sourceOutputIndex, weight};
    src.outputs[sourceOutputIndex] = *this;
}

int Playable::AddInput(Playable source, int sourceOutputIndex, float weight) {
    Node& n = N(*this);
    N(source);
    n.inputs.emplace_back();
    if (n.kind == PlayableKind::LayerMixer) n.additive.push_back(false);
    int index = static_cast<int>(n.inputs.size() - 1);
    try {
        ConnectInput(index, source, sourceOutputIndex, weight);
    } catch (...) {
        N(*this).inputs.pop_back();
        if (n.kind == PlayableKind::LayerMixer) n.additive.pop_back();
        throw;
    }
    return index;
}

void Playable::DisconnectInput(int inputIndex) {
    Node& n = N(*this);
    Unlink(InputAt(n, inputIndex));
}

Playable Playable::GetInput(int inputIndex) const {
    Node& n = N(*this);
    Playable s = InputAt(n, inputIndex).source;
    return TryNode(s) ? s : Playable{};
}

Playable Playable::GetOutput(int outputPort) const {
    Node& n = N(*this);
    if (outputPort < 0 || outputPort >= static_cast<int>(n.outputs.size())) throw std::out_of_range("output port out of range");
    return TryNode(n.outputs[outputPort]) ? n.outputs[outputPort] : Playable{};
}

float Playable::GetInputWeight(int inputIndex) const { return InputAt(N(*this), inputIndex).weight; }
void Playable::SetInputWeight(int inputIndex, float weight) { InputAt(N(*this), inputIndex).weight = weight; }

void Playable::SetInputWeight(Playable input, float weight) {
    Node& n = N(*this);
    N(input);
    for (auto& in : n.inputs)
        if (in.source == input) {
            in.weight = weight;
            return;
        }
    Invalid("that node does not feed this one");
}

double Playable::GetTime() const { return N(*this).time; }

void Playable::SetTime(double t) {
    Node& n = N(*this);
    n.time = n.previousTime = t;
    n.done = false;
    if (n.propagateSetTime)
        for (const auto& in : n.inputs)
            if (TryNode(in.source)) Playable(in.source).SetTime(t);
}

double Playable::GetPreviousTime() const { return N(*this).previousTime; }
double Playable::GetSpeed() const { return N(*this).speed; }
void Playable::SetSpeed(double s) { N(*this).speed = s; }
double Playable::GetDuration() const { return N(*this).duration; }
void Playable::SetDuration(double d) { N(*this).duration = d; }
double Playable::GetDelay() const { return N(*this).delay; }

void Playable::SetDelay(double d) {
    Node& n = N(*this);
    n.delay = n.delayLeft = d;
}

bool Playable::IsDelayed() const { return N(*this).delayLeft > 0; }
float Playable::GetLeadTime() const { return N(*this).leadTime; }
void Playable::SetLeadTime(float t) { N(*this).leadTime = t; }
PlayState Playable::GetPlayState() const { return N(*this).playState; }
void Playable::Play() { N(*this).playState = PlayState::Playing; }
void Playable::Pause() { N(*this).playState = PlayState::Paused; }
bool Playable::IsDone() const { return N(*this).done; }
void Playable::SetDone(bool done) { N(*this).done = done; }
bool Playable::GetPropagateSetTime() const { return N(*this).propagateSetTime; }
void Playable::SetPropagateSetTime(bool on) { N(*this).propagateSetTime = on; }
PlayableTraversalMode Playable::GetTraversalMode() const { return N(*this).traversal; }
void Playable::SetTraversalMode(PlayableTraversalMode mode) { N(*this).traversal = mode; }

// ---- node kinds ----

Playable AnimationClipPlayable::Create(PlayableGraph graph, std::shared_ptr<const AnimationClip> clip) {
    if (!clip) Invalid("a clip node needs a clip");
    Node n;
    n.kind = PlayableKind::Clip;
    n.duration = clip->wrapMode == WrapMode::Loop ? kInfinity : clip->length;
    n.clip = std::move(clip);
    return NewNode(graph, std::move(n));
}

constexpr const char* kNotClip = "the playable is not a clip node";
std::shared_ptr<const AnimationClip> AnimationClipPlayable::GetAnimationClip(Playable p) {
    return N(p, PlayableKind::Clip, kNotClip).clip;
}
bool AnimationClipPlayable::GetApplyFootIK(Playable p) { return N(p, PlayableKind::Clip, kNotClip).applyFootIK; }
void AnimationClipPlayable::SetApplyFootIK(Playable p, bool on) { N(p, PlayableKind::Clip, kNotClip).applyFootIK = on; }
bool AnimationClipPlayable::GetApplyPlayableIK(Playable p) { return N(p, PlayableKind::Clip, kNotClip).applyPlayableIK; }
void AnimationClipPlayable::SetApplyPlayableIK(Playable p, bool on) {
    N(p, PlayableKind::Clip, kNotClip).applyPlayableIK = on;
}

Playable AnimationMixerPlayable::Create(PlayableGraph graph, int inputCount, bool normalizeWeights) {
    if (inputCount < 0) throw std::out_of_range("input count must not be negative");
    Node n;
    n.kind = PlayableKind::Mixer;
    n.normalizeWeights = normalizeWeights;
    n.inputs.resize(inputCount);
    return NewNode(graph, std::move(n));
}

Playable AnimationLayerMixerPlayable::Create(PlayableGraph graph, int inputCount) {
    if (inputCount < 0) throw std::out_of_range("input count must not be negative");
    Node n;
    n.kind = PlayableKind::LayerMixer;
    n.inputs.resize(inputCount);
    n.additive.resize(inputCount, false);
    return NewNode(graph, std::move(n));
}

constexpr const char* kNotLayerMixer = "the playable is not a layer mixer";
bool AnimationLayerMixerPlayable::IsLayerAdditive(Playable p, std::uint32_t layer) {
    Node& n = N(p, PlayableKind::LayerMixer, kNotLayerMixer);
    if (layer >= n.additive.size()) throw std::out_of_range("layer index out of range");
    return n.additive[layer];
}
void AnimationLayerMixerPlayable::SetLayerAdditive(Playable p, std::uint32_t layer, bool additive) {
    Node& n = N(p, PlayableKind::LayerMixer, kNotLayerMixer);
    if (layer >= n.additive.size()) throw std::out_of_range("layer index out of range");
    n.additive[layer] = additive;
}

// ---- outputs ----

PlayableOutput AnimationPlayableOutput::Create(PlayableGraph graph, const std::string& name,
                                               std::shared_ptr<Animator> target) {
    GraphData& g = G(graph);
    std::uint32_t i = Claim(g.outputs);
    auto& slot = g.outputs[i];
    slot.value.emplace();
    slot.value->name = name;
    slot.value->target = target;
    return {graph, i, ++slot.generation};
}

std::shared_ptr<Animator> AnimationPlayableOutput::GetTarget(PlayableOutput o) {
    auto a = O(o).target.lock();
    return a && !a->IsDestroyed() ? a : nullptr;
}
void AnimationPlayableOutput::SetTarget(PlayableOutput o, std::shared_ptr<Animator> target) { O(o).target = target; }

bool PlayableOutput::IsOutputValid() const {
    try {
        O(*this);
        return true;
    } catch (const std::invalid_argument&) {
        return false;
    }
}

void PlayableOutput::Destroy() {
    O(*this);
    G(graph).outputs[index].value.reset();
}

const std::string& PlayableOutput::GetName() const { return O(*this).name; }

Playable PlayableOutput::GetSourcePlayable() const {
    Playable s = O(*this).source;
    return TryNode(s) ? s : Playable{};
}

void PlayableOutput::SetSourcePlayable(Playable source, int port) {
    Output& o = O(*this);
    if (!source.IsNull()) {
        N(source);
        if (!(source.graph == graph)) Invalid("the source belongs to another graph");
    }
    o.source = source;
    o.port = port;
}

int PlayableOutput::GetSourceOutputPort() const { return O(*this).port; }
void PlayableOutput::SetSourceOutputPort(int port) { O(*this).port = port; }
float PlayableOutput::GetWeight() const { return O(*this).weight; }
void PlayableOutput::SetWeight(float weight) { O(*this).weight = weight; }

}  // namespace kz9::engine
