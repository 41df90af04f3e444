/*
 * Keeps playable graphs in one process-wide registry and turns them into animated poses. Handles
 * carry an index and a generation, and the calls resolve them through the lookup helpers, which
 * reject stale ones. Evaluate first advances time from each output's source node down through its
 * inputs, then walks the same tree again to blend clip samples into per-depth scratch poses, and
 * hands the result to the output's animator. Clip events are queued during that second walk; they
 * and pushed notifications are delivered after the poses have been applied, because receivers may
 * change or destroy the graph. Nodes, outputs and graphs live in vectors that can reallocate, so
 * references into them must not be held across creation or a callback.
 */
#include "engine/animation/PlayableGraph.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <stdexcept>

#include <glm/gtc/quaternion.hpp>

#include "engine/animation/AnimationClip.h"
#include "engine/animation/Animator.h"
#include "engine/animation/AnimatorController.h"
#include "engine/animation/AvatarMask.h"
#include "engine/animation/PlayableNotification.h"
#include "engine/core/StaticState.h"

namespace kz9::engine {

namespace {

// Used as the duration of nodes that have no natural end, so the test for being done does not
// succeed at any finite time.
constexpr double kInfinity = std::numeric_limits<double>::infinity();
// A frame that skips more loop passes than this fires the events of this many only.
constexpr long kMaxEventPasses = 1000;

// One input of a node. The link is stored on both sides: this names the source and which of its
// output ports is used, while that port in the source names the consumer. Both ends have to be
// changed together.
struct Input {
    Playable source;
    int port = 0;
    float weight = 0;
};

// The running state of a controller node.
struct ControllerRun {
    // With current below 0 the controller plays nothing and leaves the rest pose. While a fade
    // runs, current stays the state being left and becomes the target once the fade completes.
    int current = -1, next = -1;  // state indices; next >= 0 while a transition fades
    double time = 0, previousTime = 0;          // seconds into the current state
    double nextTime = 0, previousNextTime = 0;  // seconds into the next state
    // Seconds of fade elapsed and its full length, counted in the node's local time and not scaled
    // by the speed of either state.
    double fade = 0, fadeDuration = 0;
    std::vector<float> values;           // per parameter (ints and bools as numbers)
    std::vector<unsigned char> triggers; // per parameter, set until a transition consumes it
};

// What a layer's mask lets through, worked out per animator and kept while nothing changes.
struct LayerMask {
    std::shared_ptr<const AvatarMask> mask;
    // Compared by address only and never followed, so it does not keep the animator alive.
    const Animator* animator = nullptr;
    unsigned version = 0;
    std::vector<unsigned char> admitted;  // per channel
};

// Shared storage for the four kinds of node; kind decides which fields mean something. The vectors
// marked per layer must stay as long as inputs, which the creation, resize and add calls take care
// of.
struct Node {
    PlayableKind kind = PlayableKind::Clip;
    std::shared_ptr<const AnimatorController> controller;
    ControllerRun run;
    std::vector<LayerMask> masks;  // per layer, layer mixers only
    std::shared_ptr<const AnimationClip> clip;
    std::shared_ptr<const AnimationClip> animatedProperties;
    bool normalizeWeights = false;
    bool applyFootIK = true, applyPlayableIK = false;
    std::vector<Input> inputs;
    std::vector<Playable> outputs;  // the consumer of each output port
    std::vector<bool> additive;     // per layer, layer mixers only
    // delay is the value last set, while delayLeft counts down to zero as the node is advanced.
    // The duration marks when the node becomes done and does not stop time from running on.
    double time = 0, previousTime = 0, speed = 1, duration = kInfinity, delay = 0, delayLeft = 0;
    float leadTime = 0;
    PlayState playState = PlayState::Playing;
    bool done = false, propagateSetTime = false;
    PlayableTraversalMode traversal = PlayableTraversalMode::Mix;
    // Hold the graph stamp of the last evaluation that advanced the node or queued its events. A
    // node reached by several routes is therefore moved once per evaluation.
    unsigned long long advanced = 0, evented = 0;  // evaluation stamps
};

// Joins one source node to one animator. The target is held weakly, so an output does not keep its
// animator alive, and Evaluate skips it when the animator has gone.
struct Output {
    std::string name;
    std::weak_ptr<Animator> target;
    Playable source;
    int port = 0;
    float weight = 1;
    std::shared_ptr<Object> userData, referenceObject;
    std::vector<std::shared_ptr<NotificationReceiver>> receivers;
    struct Pushed {
        Playable origin;
        std::shared_ptr<PlayableNotification> notification;
        std::shared_ptr<Object> context;
    };
    // Waits here until DeliverNotifications takes the whole list; the origin is stored as a handle
    // and may be stale by then.
    std::vector<Pushed> pushed;
};

// A reusable place in a vector. Emptying it leaves the generation alone and filling it again
// raises the generation, so a handle to the former occupant stops matching. For example, a handle
// with generation 1 fails once the slot has been refilled under generation 2.
template <class T>
struct Slot {
    std::uint32_t generation = 0;
    std::optional<T> value;
};

// One number per animator channel, with a rotation taking four neighbouring channels in the order
// x, y, z, w. The layer mixer also uses covered as a work mark, where 2 means the channel has
// already been blended.
struct Pose {
    std::vector<float> values;
    std::vector<unsigned char> covered;  // channels some input animates
};

// Everything owned by one graph. Handles to its nodes and outputs name the graph as well, so they
// all turn invalid when the graph does.
struct GraphData {
    std::string name;
    DirectorUpdateMode mode = DirectorUpdateMode::GameTime;
    bool playing = false;
    std::vector<Slot<Node>> nodes;
    std::vector<Slot<Output>> outputs;
    // A node at depth d writes pose d and uses pose d + 1 for its input, so siblings reuse the
    // same storage. The vector must not be resized while a pose is being evaluated, since
    // references into it are held throughout the recursion.
    std::vector<Pose> scratch;  // one pose per evaluation depth, kept between frames
    std::vector<std::shared_ptr<Animator>> driven;  // animators of the last evaluation
    // Raised before each evaluation, so the first one runs with 1 and never matches the 0 that new
    // nodes start with.
    unsigned long long stamp = 0;
};

// A local static is built on first use, so the registry is ready whenever the first call comes.
// Creating a graph can move the others in memory.
std::vector<Slot<GraphData>>& Graphs() {
    static std::vector<Slot<GraphData>> graphs;
    return graphs;
}

// The exception copies the text, so callers may pass the characters of a temporary string.
[[noreturn]] void Invalid(const char* what) { throw std::invalid_argument(what); }

// Returns the lowest empty slot, or appends one. The slot comes back still empty: the caller must
// fill it and raise its generation. Appending may reallocate, which invalidates references to
// other elements of the vector.
template <class T>
std::uint32_t Claim(std::vector<Slot<T>>& slots) {
    for (std::uint32_t i = 0; i < slots.size(); ++i)
        if (!slots[i].value) return i;
    slots.emplace_back();
    return static_cast<std::uint32_t>(slots.size() - 1);
}

// Resolves a graph handle or throws. Generation 0 is the null handle, and the generation is
// compared as well as the index because slots are reused.
GraphData& G(PlayableGraph h) {
    auto& graphs = Graphs();
    if (h.generation == 0 || h.index >= graphs.size() || graphs[h.index].generation != h.generation ||
        !graphs[h.index].value)
        Invalid("the playable graph is invalid (null or destroyed)");
    return *graphs[h.index].value;
}

// Resolves a node handle without throwing, giving null for a null or stale handle or a destroyed
// graph. Evaluation and unlinking use this form, because a link to a vanished node counts there as
// no link. The pointer lasts until the node is destroyed or a vector holding it reallocates.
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

// Resolves an output handle or throws. A failed graph lookup is caught so that the caller gets the
// message about the output in every case.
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
    // Counting a node as feeding itself makes ConnectInput refuse a node joined to its own input
    // as well as longer loops.
    if (target == from) return true;
    Node* n = TryNode(from);
    if (!n) return false;
    for (const auto& in : n->inputs)
        if (!in.source.IsNull() && Feeds(target, in.source)) return true;
    return false;
}

// Clears both ends of a link: the source's output port first, while the input still names it, then
// the input. The weight stays, so the slot keeps its setting until it is connected again.
void Unlink(Input& in) {
    if (Node* src = TryNode(in.source))
        if (in.port >= 0 && in.port < static_cast<int>(src->outputs.size())) src->outputs[in.port] = {};
    in.source = {};
}

// Stores the node and returns its handle. The graph is resolved before anything is claimed, so a
// bad graph handle leaves no trace.
Playable NewNode(PlayableGraph graph, Node node) {
    GraphData& g = G(graph);
    std::uint32_t i = Claim(g.nodes);
    auto& slot = g.nodes[i];
    slot.value = std::move(node);
    // Nodes start with one output port; feeding more consumers takes a call to SetOutputCount
    // first.
    slot.value->outputs.resize(1);
    return {graph, i, ++slot.generation};
}

// ---- controllers ----

float ParamValue(const ControllerRun& run, int i) { return i >= 0 && i < static_cast<int>(run.values.size()) ? run.values[i] : 0; }

// An unknown parameter makes the condition fail. Triggers are read from their own flags, the other
// types from the numeric values, where a bool counts as true when it is not 0.
bool ConditionHolds(const AnimatorController& ctl, const ControllerRun& run, const AnimatorCondition& c) {
    int i = ctl.ParameterIndex(c.parameter);
    if (i < 0) return false;
    float v = ParamValue(run, i);
    bool trigger = ctl.parameters[i].type == AnimatorControllerParameterType::Trigger;
    switch (c.mode) {
        case AnimatorConditionMode::If: return trigger ? run.triggers[i] != 0 : v != 0;
        case AnimatorConditionMode::IfNot: return trigger ? run.triggers[i] == 0 : v == 0;
        case AnimatorConditionMode::Greater: return v > c.threshold;
        case AnimatorConditionMode::Less: return v < c.threshold;
        case AnimatorConditionMode::Equals: return v == c.threshold;
        case AnimatorConditionMode::NotEqual: return v != c.threshold;
    }
    return false;
}

double StateLength(const AnimatorController& ctl, int state) {
    const auto& clip = ctl.states[state].clip;
    return clip ? clip->length : 0;
}

// Begins a move to another state at time 0. A duration of 0 or less switches at once and drops any
// fade under way. Otherwise the current state keeps playing as the source, and a fade already
// running is replaced by the new one.
void StartTransition(Node& n, int to, double duration) {
    ControllerRun& r = n.run;
    if (duration <= 0) {
        r.current = to;
        r.time = r.previousTime = 0;
        r.next = -1;
        return;
    }
    r.next = to;
    r.nextTime = r.previousNextTime = 0;
    r.fade = 0;
    r.fadeDuration = duration;
}

// The first transition out of the current state (then from any state) that may go now.
void TakeTransition(Node& n) {
    const AnimatorController& ctl = *n.controller;
    ControllerRun& r = n.run;
    // Pass 0 looks at transitions leaving the current state and pass 1 at those from any state,
    // marked by -1, so a specific transition wins wherever it stands in the list. In pass 1 a
    // transition to the state already playing is skipped, or it would keep restarting it.
    for (int pass = 0; pass < 2; ++pass)
        for (const auto& t : ctl.transitions) {
            if (pass == 0 ? t.from != r.current : (t.from != -1 || t.to == r.current)) continue;
            if (!t.hasExitTime && t.conditions.empty()) continue;  // would fire every frame
            if (t.hasExitTime) {
                double len = StateLength(ctl, r.current);
                // The normalized time is not wrapped: 3 seconds into a 2 second clip gives 1.5, so
                // an exit time of 0.75 stays satisfied in later loops. A state without length
                // counts as finished at once.
                double normalized = len > 0 ? r.time / len : 1;
                if (normalized < t.exitTime) continue;
            }
            bool ok = true;
            for (const auto& c : t.conditions) ok = ok && ConditionHolds(ctl, r, c);
            if (!ok) continue;
            // Triggers are cleared only once every condition has held, so a transition that fails
            // on another condition leaves them set. The index needs no check here because
            // ConditionHolds has already failed for unknown names.
            for (const auto& c : t.conditions) {
                int i = ctl.ParameterIndex(c.parameter);
                if (ctl.parameters[i].type == AnimatorControllerParameterType::Trigger) r.triggers[i] = 0;
            }
            StartTransition(n, t.to, t.duration);
            return;
        }
}

// Moves the state clocks by the node's local time step, each scaled by its own state's speed, and
// completes or starts transitions. Does nothing when there is no current state.
void AdvanceController(Node& n, double dt) {
    ControllerRun& r = n.run;
    if (r.current < 0) return;
    const AnimatorController& ctl = *n.controller;
    r.previousTime = r.time;
    r.time += dt * ctl.states[r.current].speed;
    if (r.next >= 0) {
        r.previousNextTime = r.nextTime;
        r.nextTime += dt * ctl.states[r.next].speed;
        r.fade += dt;
        if (r.fade >= r.fadeDuration) {
            // The target takes over with the time it gathered during the fade, so its clip carries
            // on without a jump. The previous time moves across too, which keeps this frame's
            // event interval for the pose pass.
            r.current = r.next;
            r.time = r.nextTime;
            r.previousTime = r.previousNextTime;
            r.next = -1;
        }
    }
    // New transitions are looked for only outside a fade. One may start in the very step that
    // ended the last fade.
    if (r.next < 0) TakeTransition(n);
}

// ---- evaluation ----

void Advance(Node& n, double dt, unsigned long long stamp) {
    // A node can feed several consumers or outputs. The first route to reach it in an evaluation
    // decides its time step, and later ones find the stamp and leave.
    if (n.advanced == stamp) return;
    n.advanced = stamp;
    // Set before the early returns below, so a clip node that is itself paused or still delayed
    // gets an empty event interval.
    n.previousTime = n.time;
    if (n.playState != PlayState::Playing) return;
    if (n.delayLeft > 0) {
        n.delayLeft -= dt;
        if (n.delayLeft > 0) return;
        // The part of the step beyond the delay is still played. With 0.3 seconds left and a step
        // of 0.5, delayLeft becomes -0.2 and the node advances by 0.2.
        dt = -n.delayLeft;
        n.delayLeft = 0;
    }
    // Inputs receive this scaled step, so speeds multiply down the tree: a node at speed 2 over an
    // input at 0.5 plays that input at normal rate.
    double local = dt * n.speed;
    n.time += local;
    // Marks the end but does not clamp the time, and the inputs below still advance.
    if (n.time >= n.duration) n.done = true;
    if (n.kind == PlayableKind::Controller) AdvanceController(n, local);
    for (const auto& in : n.inputs)
        if (Node* src = TryNode(in.source)) Advance(*src, local, stamp);
}

// Queues the events of `clip` between two local times: once per loop pass, in play order.
void QueueEvents(const std::shared_ptr<const AnimationClip>& clipPtr, double a, double b, Animator& animator) {
    const AnimationClip& clip = *clipPtr;
    // An unmoved clock gives an empty interval, so standing exactly on an event does not fire it
    // again.
    if (clip.events.empty() || a == b) return;
    double len = clip.length;
    int count = static_cast<int>(clip.events.size());
    if (clip.wrapMode == WrapMode::Loop && len > 0) {
        // Unwrapped: every pass between the two times fires each of its events once.
        bool forward = b > a;
        // Forward the interval includes its start and leaves out its end; backward it is the other
        // way round. Adjoining frames therefore share no event. With length 2, going from 1.5 to
        // 4.5 over an event at 0.5 visits passes 0 to 2, giving 0.5, 2.5 and 4.5, and fires only
        // 2.5; the one at 4.5 belongs to the next frame.
        double lo = std::min(a, b), hi = std::max(a, b);
        long first = static_cast<long>(std::floor(lo / len)), last = static_cast<long>(std::floor(hi / len));
        // Bounds the work of a huge step, keeping the passes with the highest times whichever way
        // the clock runs.
        if (last - first > kMaxEventPasses) first = last - kMaxEventPasses;
        for (long k = forward ? first : last; forward ? k <= last : k >= first; k += forward ? 1 : -1)
            for (int j = 0; j < count; ++j) {
                // Play order comes from the order of the clip's event list, walked in reverse when
                // time runs backward.
                int e = forward ? j : count - 1 - j;
                double t = k * len + clip.events[e].time;
                if (forward ? (t >= lo && t < hi) : (t > lo && t <= hi)) animator.QueueEvent(clipPtr, e);
            }
        return;
    }
    // Outside a loop nothing plays before 0 or after the end, so both times are held inside the
    // clip. Once both are held at the same end, later frames return here.
    double ca = std::clamp(a, 0.0, len), cb = std::clamp(b, 0.0, len);
    if (ca == cb) return;
    for (int j = 0; j < count; ++j) {
        if (cb > ca) {
            double t = clip.events[j].time;
            // The end point is let in specially, because no later frame would start from it. For a
            // clip of length 1, a step from 0.9 to 1.2 is held to 0.9 to 1, and an event at 1
            // fires; the next step has both times at 1 and fires nothing.
            if ((t >= ca && t < cb) || (t == len && cb == len)) animator.QueueEvent(clipPtr, j);
        } else {
            int e = count - 1 - j;
            double t = clip.events[e].time;
            // The mirror of the forward case: playing backward, an event at 0 fires on arrival
            // there.
            if ((t <= ca && t > cb) || (t == 0 && cb == 0)) animator.QueueEvent(clipPtr, e);
        }
    }
}

// Binds every clip below p and returns the depth of the tree (1 for a lone node).
std::size_t BindTree(Playable p, Animator& animator) {
    // A null or stale input still counts as one level. Binding the whole tree before evaluation
    // matters because it settles the channels that the pose vectors are sized by.
    Node* n = TryNode(p);
    if (!n) return 1;
    if (n->kind == PlayableKind::Clip && n->clip) animator.Bind(n->clip);
    if (n->animatedProperties) animator.Bind(n->animatedProperties);
    if (n->kind == PlayableKind::Controller) {
        for (const auto& st : n->controller->states)
            if (st.clip) animator.Bind(st.clip);
        return 2;  // the next state is sampled one level down
    }
    std::size_t depth = 0;
    for (const auto& in : n->inputs) depth = std::max(depth, BindTree(in.source, animator));
    return depth + 1;
}

// Writes the clip's curves over the pose already in out. Entry i of the binding gives the channel
// for curve i, and a negative entry means the curve has none on this animator. Channels the clip
// does not touch keep their values and their covered mark.
void Sample(const std::shared_ptr<const AnimationClip>& clip, double localTime, Animator& animator, Pose& out) {
    const auto& channels = animator.Bind(clip);
    double t = clip->ClipTime(localTime);
    for (std::size_t i = 0; i < channels.size(); ++i) {
        if (channels[i] < 0) continue;
        out.values[channels[i]] = clip->curves[i].Evaluate(t);
        out.covered[channels[i]] = 1;
    }
}

// Rotations are blended as quaternions: q and -q are the same rotation, so an input whose rotation
// lies in the other hemisphere from what has been accumulated is flipped first, or the two cancel.
void AlignRotations(const Animator& animator, const float* reference, float* values) {
    for (int r : animator.rotationChannels()) {
        // The sign of the four-part dot product tells the hemisphere. Against an all-zero
        // accumulator, as at the start of a mixer, it is 0 and nothing is flipped.
        float d = reference[r] * values[r] + reference[r + 1] * values[r + 1] + reference[r + 2] * values[r + 2] +
                  reference[r + 3] * values[r + 3];
        if (d < 0)
            for (int k = 0; k < 4; ++k) values[r + k] = -values[r + k];
    }
}

// Channels store w last, while this quaternion constructor takes it first.
glm::quat QuatAt(const float* v, int r) { return glm::quat(v[r + 3], v[r], v[r + 1], v[r + 2]); }
void StoreQuat(float* v, int r, glm::quat q) {
    v[r] = q.x;
    v[r + 1] = q.y;
    v[r + 2] = q.z;
    v[r + 3] = q.w;
}

// out = a + w (b - a) per channel, rotations by the shorter way; b may be flipped in place.
void Lerp(const Animator& animator, float* a, float* b, float w, std::size_t channels) {
    // The result goes into a, and b must hold at least as many channels. Alignment has to come
    // before the blend, since the loop treats every channel as a plain number.
    AlignRotations(animator, a, b);
    for (std::size_t c = 0; c < channels; ++c) a[c] += w * (b[c] - a[c]);
}

// Returns the admitted channels for a layer, or null when it has no mask, which callers treat as
// letting all through. The table is rebuilt when the animator, the mask's version or the channel
// count differs from the last use; without those checks an edited mask or newly bound channels
// would meet an old table.
const std::vector<unsigned char>* MaskFor(Node& n, std::size_t layer, const Animator& animator) {
    if (layer >= n.masks.size() || !n.masks[layer].mask) return nullptr;
    LayerMask& m = n.masks[layer];
    std::size_t ch = animator.restPose().size();
    if (m.animator != &animator || m.version != m.mask->version() || m.admitted.size() != ch) {
        m.animator = &animator;
        m.version = m.mask->version();
        m.admitted.resize(ch);
        for (std::size_t c = 0; c < ch; ++c) {
            const std::string* path = animator.PathOfChannel(static_cast<int>(c));
            // A channel without a path cannot be matched against the mask, so it is let through.
            m.admitted[c] = !path || m.mask->Admits(*path);
        }
    }
    return &m.admitted;
}

void EvalPose(GraphData& g, Playable p, std::size_t depth, float weight, Animator& animator);

// Writes the node's pose into g.scratch[depth]; `weight` is its share in the final pose, and clips
// with none fire no events.
void EvalNode(GraphData& g, Playable p, std::size_t depth, float weight, Animator& animator) {
    EvalPose(g, p, depth, weight, animator);
    Node* n = TryNode(p);
    if (!n || !n->animatedProperties) return;
    Pose& out = g.scratch[depth];
    // These channels count as animated even where nothing has written them and they still hold the
    // rest value. A layer mixer above will then blend them toward rest and not leave the lower
    // layers showing.
    for (int c : animator.Bind(n->animatedProperties))
        if (c >= 0) out.covered[c] = 1;
}

// Fills one scratch pose according to the node's kind. It always begins from the rest pose with
// nothing covered, so an invalid node, an empty clip or a controller without a state yields the
// rest pose. Recursion writes at depth + 1 and deeper, which leaves this node's accumulator
// untouched.
void EvalPose(GraphData& g, Playable p, std::size_t depth, float weight, Animator& animator) {
    Pose& out = g.scratch[depth];
    const auto& rest = animator.restPose();
    std::copy(rest.begin(), rest.end(), out.values.begin());
    std::fill(out.covered.begin(), out.covered.end(), 0);
    Node* n = TryNode(p);
    if (!n) return;
    std::size_t ch = rest.size();
    if (n->kind == PlayableKind::Clip) {
        if (!n->clip) return;
        Sample(n->clip, n->time, animator, out);
        // The stamp is taken only when the clip has weight, so a silent route that reaches it
        // first does not use up the events of an audible one.
        if (weight > 0 && n->evented != g.stamp) {
            n->evented = g.stamp;
            QueueEvents(n->clip, n->previousTime, n->time, animator);
        }
        return;
    }
    if (n->kind == PlayableKind::Controller) {
        const ControllerRun& r = n->run;
        if (r.current < 0) return;
        const auto& states = n->controller->states;
        // The share of the state being entered, held to 1. With 0.1 of a 0.4 second fade elapsed
        // it is 0.25, and the state being left keeps 0.75.
        float w = r.next >= 0 && r.fadeDuration > 0 ? static_cast<float>(std::min(1.0, r.fade / r.fadeDuration)) : 0;
        bool events = n->evented != g.stamp;
        n->evented = g.stamp;
        if (const auto& clip = states[r.current].clip) {
            Sample(clip, r.time, animator, out);
            if (events && weight * (1 - w) > 0) QueueEvents(clip, r.previousTime, r.time, animator);
        }
        if (r.next < 0) return;
        // The second state is sampled into the next pose down, which is why BindTree reports two
        // levels for a controller. It is reset to rest first, so a state without a clip fades to
        // or from the rest pose.
        Pose& in = g.scratch[depth + 1];
        std::copy(rest.begin(), rest.end(), in.values.begin());
        std::fill(in.covered.begin(), in.covered.end(), 0);
        if (const auto& clip = states[r.next].clip) {
            Sample(clip, r.nextTime, animator, in);
            if (events && weight * w > 0) QueueEvents(clip, r.previousNextTime, r.nextTime, animator);
        }
        Lerp(animator, out.values.data(), in.values.data(), w, ch);
        // A channel animated by either state counts as animated; where only one has it, the blend
        // is with the rest value.
        for (std::size_t c = 0; c < ch; ++c) out.covered[c] |= in.covered[c];
        return;
    }
    Pose& in = g.scratch[depth + 1];  // sized by Evaluate
    // Passing through limits posing to the first input, but Advance still moves all of them, so
    // the others stay in step.
    std::size_t inputs = n->traversal == PlayableTraversalMode::Passthrough ? std::min<std::size_t>(1, n->inputs.size())
                                                                            : n->inputs.size();
    if (n->kind == PlayableKind::Mixer) {
        // Sums the inputs that will really be used, by the same test as the blend loop below.
        // Normalizing with weights 2 and 1 gives a scale of 1/3 and shares of about 0.67 and 0.33;
        // without it the weights are used as given.
        float sum = 0;
        for (std::size_t i = 0; i < inputs; ++i)
            if (TryNode(n->inputs[i].source) && n->inputs[i].weight > 0) sum += n->inputs[i].weight;
        float scale = n->normalizeWeights && sum > 0 ? 1 / sum : 1;
        // The weighted sum starts from zero, not from the rest pose, which is added at the end
        // only for the share left over.
        std::fill(out.values.begin(), out.values.end(), 0.f);
        float used = 0;
        for (std::size_t i = 0; i < inputs; ++i) {
            const Input& input = n->inputs[i];
            if (!TryNode(input.source) || input.weight <= 0) continue;
            float w = input.weight * scale;
            used += w;
            // The weight passed down is the product along the path, and decides whether clips
            // below fire events. The result lands in `in`, overwriting the previous input's pose.
            EvalNode(g, input.source, depth + 1, weight * w, animator);
            AlignRotations(animator, out.values.data(), in.values.data());
            for (std::size_t c = 0; c < ch; ++c) {
                out.values[c] += w * in.values[c];
                out.covered[c] |= in.covered[c];
            }
        }
        // What the weights leave short of 1 stays at the rest pose.
        if (used < 1) {
            // With weights 0.3 and 0.5 and no normalizing, used is 0.8 and the rest pose supplies
            // the other 0.2. By now `in` is free for reuse, and the rest rotations need aligning
            // with the sum like any other input.
            std::copy(rest.begin(), rest.end(), in.values.begin());
            AlignRotations(animator, out.values.data(), in.values.data());
            for (std::size_t c = 0; c < ch; ++c) out.values[c] += (1 - used) * in.values[c];
        }
        return;
    }
    // Layer mixer.
    for (std::size_t i = 0; i < inputs; ++i) {
        const Input& input = n->inputs[i];
        if (!TryNode(input.source) || input.weight <= 0) continue;
        float w = input.weight;
        bool additive = i < n->additive.size() && n->additive[i];
        EvalNode(g, input.source, depth + 1, weight * w, animator);
        const std::vector<unsigned char>* mask = MaskFor(*n, i, animator);
        // A masked-out channel is treated as one the layer does not animate, so the layers below
        // show through.
        for (std::size_t c = 0; c < ch; ++c)
            if (mask && !(*mask)[c]) in.covered[c] = 0;
        if (additive) {
            // Rotations add as rotations: the layer's turn away from the rest, scaled by the weight.
            for (int r : animator.rotationChannels()) {
                // The mark on the first component stands for the whole rotation.
                if (!in.covered[r]) continue;
                // The turn that leads from the rest rotation to the layer's, expressed in the rest
                // rotation's own frame. That is why it is multiplied on the right of the
                // accumulated rotation below.
                glm::quat delta = glm::inverse(QuatAt(rest.data(), r)) * QuatAt(in.values.data(), r);
                // q and -q are the same turn, but mixing from the identity follows the longer arc
                // when w is negative, so a partial weight would swing the wrong way round.
                if (delta.w < 0) delta = -delta;
                glm::quat scaled = glm::normalize(glm::mix(glm::quat(1, 0, 0, 0), delta, w));
                StoreQuat(out.values.data(), r, QuatAt(out.values.data(), r) * scaled);
                // Keeps the per-channel loop from adding the four components a second time as
                // plain numbers.
                for (int k = 0; k < 4; ++k) in.covered[r + k] = 2;  // done
            }
        } else {
            AlignRotations(animator, out.values.data(), in.values.data());
        }
        for (std::size_t c = 0; c < ch; ++c) {
            if (!in.covered[c]) continue;
            // An additive layer adds its distance from rest: rest 1, layer 1.5 and weight 0.5 add
            // 0.25. An ordinary layer moves the result toward itself: from 1 toward 3 at weight
            // 0.5 gives 2. Channels the layer does not cover are left as they were.
            if (in.covered[c] == 1)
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
    // Called for its check alone: a stale handle throws here and cannot empty a slot that now
    // belongs to another graph.
    G(*this);
    Graphs()[index].value.reset();
}

// The reference points into the registry and must not be kept, since creating another graph may
// move it and destroying this one ends it.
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

// Runs one frame by hand or from UpdateAll, whether or not the graph is playing. The order is
// fixed: advance all outputs, pose and apply each one, deliver clip events, then notifications.
void PlayableGraph::Evaluate(double dt) {
    GraphData& g = G(*this);
    ++g.stamp;
    g.driven.clear();
    // All outputs are advanced before any is posed, so a node shared by two of them shows the same
    // time in both. Nodes that no usable output reaches do not move.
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
        // Animators of one graph may have different channel counts, so the poses are fitted again
        // for each output.
        for (auto& p : g.scratch) {
            p.values.resize(ch);
            p.covered.resize(ch);
        }
        EvalNode(g, out.source, 0, out.weight, *animator);
        Pose& pose = g.scratch[0];
        // A partial output weight blends from the rest pose: at 0.25, a channel at rest 0 and pose
        // 8 becomes 2. Negative weights count as 0. The blend is built in the second scratch pose
        // and swapped back, which avoids a copy.
        if (out.weight < 1) {
            Pose& rest = g.scratch[1];
            std::copy(animator->restPose().begin(), animator->restPose().end(), rest.values.begin());
            Lerp(*animator, rest.values.data(), pose.values.data(), std::max(out.weight, 0.f), ch);
            pose.values.swap(rest.values);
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
    DeliverNotifications();
}

void PlayableGraph::DeliverNotifications() {
    if (!IsValid()) return;
    // The graph is looked up anew on each turn, since a receiver may destroy it, add outputs or
    // create other graphs that move it in memory.
    for (std::uint32_t i = 0; IsValid() && i < G(*this).outputs.size(); ++i) {
        auto& slot = G(*this).outputs[i];
        if (!slot.value || slot.value->pushed.empty()) continue;
        // The queue and the receivers are taken out before any call, so changes made by a receiver
        // do not disturb the loops. A notification pushed to this same output meanwhile waits for
        // the next delivery, while one pushed to a later output still goes out in this pass.
        auto pushed = std::move(slot.value->pushed);
        auto receivers = slot.value->receivers;
        slot.value->pushed.clear();
        for (const auto& n : pushed)
            for (const auto& r : receivers) r->OnNotify(n.origin, n.notification, n.context);
    }
}

void PlayableGraph::UpdateAll(double scaledDelta, double unscaledDelta) {
    auto& graphs = Graphs();
    // Indexed, not iterated, because evaluating can run receivers that create graphs and
    // reallocate the vector. The slot is fetched again each time and not touched after the call to
    // Evaluate.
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

// Removes the node and every link to it: its inputs' ends, its consumers' inputs and the graph
// outputs that use it as source. The links have to go first, while the node can still be read; its
// inputs survive, merely disconnected.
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

// Destroys the node and everything that feeds it, including sources that also feed nodes outside
// this subtree.
void Playable::DestroySubgraph() {
    Node& n = N(*this);
    // Copied out first, because Destroy cuts the links and ends the node that holds them.
    std::vector<Playable> sources;
    for (const auto& in : n.inputs)
        if (!in.source.IsNull()) sources.push_back(in.source);
    Destroy();
    // A source shared by two branches may already have been destroyed through the first.
    for (auto& s : sources)
        if (s.IsValid()) s.DestroySubgraph();
}

int Playable::GetInputCount() const { return static_cast<int>(N(*this).inputs.size()); }

// Shrinking disconnects the dropped inputs before they vanish, so their sources' ports become free
// again. Growing adds unconnected inputs of weight 0.
void Playable::SetInputCount(int count) {
    if (count < 0) throw std::out_of_range("input count must not be negative");
    Node& n = N(*this);
    for (std::size_t i = count; i < n.inputs.size(); ++i) Unlink(n.inputs[i]);
    n.inputs.resize(count);
    if (n.kind == PlayableKind::LayerMixer) {
        n.additive.resize(count, false);
        n.masks.resize(count);
    }
}

int Playable::GetOutputCount() const { return static_cast<int>(N(*this).outputs.size()); }

// Dropping ports also clears the consumers' inputs that were using them. The port number is
// compared as well as the source, so an input fed through a remaining port stays connected.
void Playable::SetOutputCount(int count) {
    if (count < 0) throw std::out_of_range("output count must not be negative");
    Node& n = N(*this);
    for (std::size_t i = count; i < n.outputs.size(); ++i)
        if (Node* c = TryNode(n.outputs[i]))
            for (auto& in : c->inputs)
                if (in.source == *this && in.port == static_cast<int>(i)) in.source = {};
    n.outputs.resize(count);
}

// Links two nodes of one graph. All checks come before the first write, so a refusal leaves both
// nodes unchanged. An input or port whose other end has been destroyed counts as free.
void Playable::ConnectInput(int inputIndex, Playable source, int sourceOutputIndex, float weight) {
    Node& n = N(*this);
    Node& src = N(source);
    if (!(source.graph == graph)) Invalid("cannot connect nodes of two graphs");
    Input& in = InputAt(n, inputIndex);
    if (!in.source.IsNull() && TryNode(in.source)) Invalid("that input is connected already; disconnect it first");
    if (sourceOutputIndex < 0 || sourceOutputIndex >= static_cast<int>(src.outputs.size()))
        throw std::out_of_range("source output index out of range");
    if (TryNode(src.outputs[sourceOutputIndex])) Invalid("that output of the source is connected already");
    // Advance, BindTree and EvalPose recurse through the inputs without a visited check on every
    // path, so they rely on the graph having no cycles.
    if (Feeds(*this, source)) Invalid("the connection would make a cycle");
    in = {source, sourceOutputIndex, weight};
    src.outputs[sourceOutputIndex] = *this;
}

// Grows the node by one input and connects it, returning the new index. When ConnectInput refuses,
// the input and its layer entries are taken off again, so the node ends as it began and the
// exception goes on to the caller.
int Playable::AddInput(Playable source, int sourceOutputIndex, float weight) {
    Node& n = N(*this);
    N(source);
    n.inputs.emplace_back();
    if (n.kind == PlayableKind::LayerMixer) {
        n.additive.push_back(false);
        n.masks.emplace_back();
    }
    int index = static_cast<int>(n.inputs.size() - 1);
    try {
        ConnectInput(index, source, sourceOutputIndex, weight);
    } catch (...) {
        n.inputs.pop_back();
        if (n.kind == PlayableKind::LayerMixer) {
            n.additive.pop_back();
            n.masks.pop_back();
        }
        throw;
    }
    return index;
}

void Playable::DisconnectInput(int inputIndex) {
    Node& n = N(*this);
    Unlink(InputAt(n, inputIndex));
}

// A link to a destroyed node is reported as a null handle, the same as an empty input.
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
    // Sets the first input fed by that node; a node connected to several inputs has to be
    // addressed by index for the rest.
    for (auto& in : n.inputs)
        if (in.source == input) {
            in.weight = weight;
            return;
        }
    Invalid("that node does not feed this one");
}

double Playable::GetTime() const { return N(*this).time; }

// Moves the node's clock without counting the distance as played, and clears the done mark. On a
// controller node this leaves the clocks of its states alone.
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
    // Starts the countdown over, even when an earlier delay has already run out.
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
void Playable::SetAnimatedProperties(std::shared_ptr<const AnimationClip> clip) {
    N(*this).animatedProperties = std::move(clip);
}

// ---- node kinds ----

Playable AnimationClipPlayable::Create(PlayableGraph graph, std::shared_ptr<const AnimationClip> clip) {
    if (!clip) Invalid("a clip node needs a clip");
    Node n;
    n.kind = PlayableKind::Clip;
    // A looping clip never becomes done on its own. The clip has to be read before it is moved
    // into the node on the next line.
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
    n.masks.resize(inputCount);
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
void AnimationLayerMixerPlayable::SetLayerMaskFromAvatarMask(Playable p, std::uint32_t layer,
                                                             std::shared_ptr<const AvatarMask> mask) {
    Node& n = N(p, PlayableKind::LayerMixer, kNotLayerMixer);
    if (layer >= n.masks.size()) throw std::out_of_range("layer index out of range");
    // Replacing the whole entry throws away the table built for the former mask, so MaskFor works
    // it out again on next use. A null mask lifts the restriction.
    n.masks[layer] = LayerMask{};
    n.masks[layer].mask = std::move(mask);
}

// ---- controller nodes ----

Playable AnimatorControllerPlayable::Create(PlayableGraph graph, std::shared_ptr<const AnimatorController> controller) {
    if (!controller) Invalid("a controller node needs an animator controller");
    controller->Validate();
    Node n;
    n.kind = PlayableKind::Controller;
    ControllerRun& r = n.run;
    for (const auto& prm : controller->parameters) {
        // All types share one float array so that conditions can compare them alike; bools become
        // 1 or 0. Both arrays get an entry per parameter, so one index serves for either.
        r.values.push_back(prm.type == AnimatorControllerParameterType::Float ? prm.defaultFloat
                           : prm.type == AnimatorControllerParameterType::Int ? static_cast<float>(prm.defaultInt)
                                                                             : (prm.defaultBool ? 1.f : 0.f));
        r.triggers.push_back(0);
    }
    r.current = controller->states.empty() ? -1 : controller->defaultState;
    n.controller = std::move(controller);
    return NewNode(graph, std::move(n));
}

namespace {
constexpr const char* kNotController = "the playable is not an animator controller node";
Node& C(Playable p) { return N(p, PlayableKind::Controller, kNotController); }
// Finds a parameter's index and insists on its type, so the accessors below cannot read a bool as
// a float or set a trigger as a value. An unknown name throws here, unlike in a transition's
// condition, which just fails.
int Param(const Node& n, const std::string& name, AnimatorControllerParameterType type) {
    int i = n.controller->ParameterIndex(name);
    if (i < 0) Invalid(("the controller has no parameter \"" + name + "\"").c_str());
    if (n.controller->parameters[i].type != type) Invalid(("parameter \"" + name + "\" is of another type").c_str());
    return i;
}
int State(const Node& n, const std::string& name) {
    int i = n.controller->StateIndex(name);
    if (i < 0) Invalid(("the controller has no state \"" + name + "\"").c_str());
    return i;
}
}  // namespace

std::shared_ptr<const AnimatorController> AnimatorControllerPlayable::GetController(Playable p) { return C(p).controller; }
float AnimatorControllerPlayable::GetFloat(Playable p, const std::string& name) {
    Node& n = C(p);
    return n.run.values[Param(n, name, AnimatorControllerParameterType::Float)];
}
void AnimatorControllerPlayable::SetFloat(Playable p, const std::string& name, float value) {
    Node& n = C(p);
    n.run.values[Param(n, name, AnimatorControllerParameterType::Float)] = value;
}
int AnimatorControllerPlayable::GetInteger(Playable p, const std::string& name) {
    Node& n = C(p);
    return static_cast<int>(n.run.values[Param(n, name, AnimatorControllerParameterType::Int)]);
}
void AnimatorControllerPlayable::SetInteger(Playable p, const std::string& name, int value) {
    Node& n = C(p);
    // Stored as a float, which is exact for whole numbers up to 16777216 in size.
    n.run.values[Param(n, name, AnimatorControllerParameterType::Int)] = static_cast<float>(value);
}
bool AnimatorControllerPlayable::GetBool(Playable p, const std::string& name) {
    Node& n = C(p);
    return n.run.values[Param(n, name, AnimatorControllerParameterType::Bool)] != 0;
}
void AnimatorControllerPlayable::SetBool(Playable p, const std::string& name, bool value) {
    Node& n = C(p);
    n.run.values[Param(n, name, AnimatorControllerParameterType::Bool)] = value ? 1.f : 0.f;
}
void AnimatorControllerPlayable::SetTrigger(Playable p, const std::string& name) {
    Node& n = C(p);
    // Stays set across evaluations until a transition that tests it is taken or ResetTrigger
    // clears it.
    n.run.triggers[Param(n, name, AnimatorControllerParameterType::Trigger)] = 1;
}
void AnimatorControllerPlayable::ResetTrigger(Playable p, const std::string& name) {
    Node& n = C(p);
    n.run.triggers[Param(n, name, AnimatorControllerParameterType::Trigger)] = 0;
}
// Jumps to a state at once, dropping any fade. The time is a fraction of the clip: 0.5 in a 2
// second clip starts at 1 second, and a state without a clip starts at 0. Setting the previous
// time to the same value keeps the skipped stretch from firing events.
void AnimatorControllerPlayable::Play(Playable p, const std::string& stateName, float normalizedTime) {
    Node& n = C(p);
    int s = State(n, stateName);
    n.run.current = s;
    n.run.next = -1;
    n.run.time = n.run.previousTime = normalizedTime * StateLength(*n.controller, s);
}
void AnimatorControllerPlayable::CrossFade(Playable p, const std::string& stateName, float duration) {
    Node& n = C(p);
    int s = State(n, stateName);
    // AdvanceController ignores a run without a current state, so the target also stands in as the
    // state being left; otherwise the fade would never progress.
    if (n.run.current < 0) n.run.current = s;
    StartTransition(n, s, duration);
}
std::string AnimatorControllerPlayable::GetCurrentStateName(Playable p) {
    Node& n = C(p);
    return n.run.current < 0 ? std::string() : n.controller->states[n.run.current].name;
}
double AnimatorControllerPlayable::GetCurrentStateTime(Playable p) { return C(p).run.time; }
bool AnimatorControllerPlayable::IsInTransition(Playable p) { return C(p).run.next >= 0; }
std::string AnimatorControllerPlayable::GetNextStateName(Playable p) {
    Node& n = C(p);
    return n.run.next < 0 ? std::string() : n.controller->states[n.run.next].name;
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
    // An animator can be marked destroyed while someone still owns it, so holding a live pointer
    // is not enough.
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

// Notifications still waiting on the output go with it, undelivered.
void PlayableOutput::Destroy() {
    O(*this);
    G(graph).outputs[index].value.reset();
}

// The reference points into the graph's output storage and ends when that reallocates or the
// output is destroyed.
const std::string& PlayableOutput::GetName() const { return O(*this).name; }

Playable PlayableOutput::GetSourcePlayable() const {
    Playable s = O(*this).source;
    return TryNode(s) ? s : Playable{};
}

// A null source detaches the output. Any other must be alive and of the same graph. The source
// node keeps no record of this link, which is why destroying a node searches the graph's outputs.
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
std::shared_ptr<Object> PlayableOutput::GetUserData() const { return O(*this).userData; }
void PlayableOutput::SetUserData(std::shared_ptr<Object> value) { O(*this).userData = std::move(value); }
std::shared_ptr<Object> PlayableOutput::GetReferenceObject() const { return O(*this).referenceObject; }
void PlayableOutput::SetReferenceObject(std::shared_ptr<Object> value) { O(*this).referenceObject = std::move(value); }

void PlayableOutput::AddNotificationReceiver(std::shared_ptr<NotificationReceiver> receiver) {
    Output& o = O(*this);
    if (!receiver) Invalid("a notification receiver is needed");
    // A receiver is registered once at most, so adding it again does not make it hear a
    // notification twice.
    if (std::find(o.receivers.begin(), o.receivers.end(), receiver) == o.receivers.end())
        o.receivers.push_back(std::move(receiver));
}

void PlayableOutput::RemoveNotificationReceiver(const std::shared_ptr<NotificationReceiver>& receiver) {
    std::erase(O(*this).receivers, receiver);
}

std::vector<std::shared_ptr<NotificationReceiver>> PlayableOutput::GetNotificationReceivers() const {
    return O(*this).receivers;
}

// Only queues the notification; it goes out at the end of an evaluation or when
// DeliverNotifications is called directly. The receivers are those registered at that time, not at
// the time of pushing.
void PlayableOutput::PushNotification(Playable origin, std::shared_ptr<PlayableNotification> notification,
                                      std::shared_ptr<Object> context) {
    Output& o = O(*this);
    if (!notification) Invalid("a notification is needed");
    o.pushed.push_back({origin, std::move(notification), std::move(context)});
}

}  // namespace kz9::engine
