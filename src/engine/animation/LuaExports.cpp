// The animation graph as scripts see it: clips, animators, masks, controllers, and the graph, node
// and output handles (value types that carry a generation; a stale one raises a script error).
#include <cstdio>
#include <stdexcept>

#include "engine/animation/Animation.h"
#include "engine/animation/AnimationClip.h"
#include "engine/animation/Animator.h"
#include "engine/animation/AnimatorController.h"
#include "engine/animation/AvatarMask.h"
#include "engine/animation/ClipFile.h"
#include "engine/animation/PlayableGraph.h"
#include "engine/animation/PlayableNotification.h"
#include "engine/animation/PlayableLuaTypes.h"

namespace kz9::engine {
namespace {

// Text of a handle for script output: HandleText("Playable", 3, 2) gives "Playable(3:2)". The
// generation is shown so that two handles with the same index can still be told apart.
std::string HandleText(const char* kind, std::uint32_t index, std::uint32_t generation) {
    // The longest kind used here, "PlayableOutput", with two ten-digit numbers and the punctuation
    // makes 37 characters, so nothing is cut; snprintf would truncate a longer one rather than
    // overrun.
    char buf[64];
    std::snprintf(buf, sizeof buf, "%s(%u:%u)", kind, index, generation);
    return buf;
}

// Replaces the keys of the curve with this path and property, or adds such a curve, so calling it
// twice does not leave two curves. Times may come unsorted. Two empty lists leave a curve without
// keys, which evaluates to 0.
void SetCurve(AnimationClip& clip, const std::string& path, const std::string& property, std::vector<double> times,
              std::vector<float> values) {
    // Refused before the clip is touched, so a failed call leaves the old keys in place.
    if (times.size() != values.size()) throw std::invalid_argument("SetCurve needs as many times as values");
    ClipCurve* curve = nullptr;
    // The loop runs on after a match: if a parsed clip holds the same curve twice, the last one is
    // changed.
    for (auto& c : clip.curves)
        if (c.path == path && c.property == property) curve = &c;
    // Adding may move the whole vector, so the pointer is taken from the new element and is not
    // kept past this call.
    if (!curve) curve = &clip.curves.emplace_back();
    curve->path = path;
    curve->property = property;
    curve->keys.clear();
    for (std::size_t i = 0; i < times.size(); ++i) curve->keys.push_back({times[i], values[i]});
    // Restores the key order that Evaluate needs and extends the length. Replacing keys that ran
    // to 5 with ones that end at 2 leaves the length at 5; a script that wants it shorter sets the
    // length field itself.
    clip.Normalize();
}

// The reference points into the transitions vector, so it is good only until another transition is
// added; the caller uses it at once.
AnimatorStateTransition& TransitionAt(AnimatorController& c, int index) {
    if (index < 0 || index >= static_cast<int>(c.transitions.size()))
        throw std::out_of_range("transition index out of range");
    return c.transitions[index];
}

}  // namespace

// Asset types and components for scripts. The quoted names are what scripts write, so changing one
// breaks scripts even though the C++ still compiles. Where a C++ function has a default argument,
// a lambda with fewer parameters is registered beside it, because a member pointer does not carry
// defaults.
KZ9_LUA_EXPORTS(EngineAnimationAssets) {
    x.Enum<WrapMode>("Engine.WrapMode").Value("Once", WrapMode::Once).Value("Loop", WrapMode::Loop);
    // Fields are written directly, without Normalize, so a script can set a length shorter than
    // the last key. The two Parse forms differ in their errors: with a name, it serves both as the
    // fallback clip name and as the source in messages; without one, messages start with "clip:".
    x.Class<AnimationClip>("Engine.AnimationClip")
        .Ctor<>()
        .Field("name", &AnimationClip::name)
        .Field("length", &AnimationClip::length)
        .Field("wrapMode", &AnimationClip::wrapMode)
        .Property("curveCount", [](const AnimationClip& c) { return static_cast<int>(c.curves.size()); })
        .Property("eventCount", [](const AnimationClip& c) { return static_cast<int>(c.events.size()); })
        .Method("SetCurve", &SetCurve)
        .Method("AddEvent", [](AnimationClip& c, double time, const std::string& fn, const std::string& arg) {
            c.events.push_back({time, fn, arg});
            // Keeps events sorted by time, so an event's index can change when an earlier one is
            // added. It also extends the clip: an event at 3 on a clip of length 2 makes the
            // length 3.
            c.Normalize();
        })
        // A clip file's text (a text asset of an archive), refused with its line on any fault.
        .StaticMethod("Parse", [](const std::string& text) { return ClipFile::Parse(text); })
        .StaticMethod("Parse", [](const std::string& text, const std::string& name) { return ClipFile::Parse(text, name, name); })
        .Method("ToText", [](const AnimationClip& c) { return ClipFile::Write(c); })
        .Method("SampleCurve", [](const AnimationClip& c, int index, double time) {
            // Indices run from 0 to curveCount - 1; without the check, a bad one from a script
            // would read outside the vector.
            if (index < 0 || index >= static_cast<int>(c.curves.size())) throw std::out_of_range("curve index out of range");
            // The time passes through ClipTime first, so this samples what a playing node would
            // see: at time 5, a looping clip of length 2 is read at 1, and a clip that plays once
            // is read at its end.
            return c.curves[index].Evaluate(c.ClipTime(time));
        });

    // Scripts can read animated floats, but Bind, Apply and the event queue are not exported;
    // those belong to the graph's evaluation, which depends on their order.
    x.Class<Animator>("Engine.Animator")
        .Base<Component>()
        .Fields()
        .Method("GetFloat", &Animator::GetFloat);

    x.Enum<Animation::QueueMode>("Engine.QueueMode")
        .Value("CompleteOthers", Animation::QueueMode::CompleteOthers)
        .Value("PlayNow", Animation::QueueMode::PlayNow);
    // Play is overloaded in C++, so its plain member pointer would be ambiguous; each lambda names
    // one form. The shorter PlayQueued leaves the mode to its C++ default, CompleteOthers.
    x.Class<Animation>("Engine.Animation")
        .Base<Component>()
        .Fields()
        .Method("AddClip", &Animation::AddClip)
        .Method("RemoveClip", &Animation::RemoveClip)
        .Method("GetClip", &Animation::GetClip)
        .Method("GetClipCount", &Animation::GetClipCount)
        .Method("Play", [](Animation& a) { return a.Play(); })
        .Method("Play", [](Animation& a, const std::string& name) { return a.Play(name); })
        .Method("PlayQueued", [](Animation& a, const std::string& name) { return a.PlayQueued(name); })
        .Method("PlayQueued", [](Animation& a, const std::string& name, Animation::QueueMode m) { return a.PlayQueued(name, m); })
        .Method("Stop", &Animation::Stop)
        .Method("IsPlaying", &Animation::IsPlaying);

    // The one-argument AddTransformPath also admits everything below the path, since recursive
    // defaults to true. Indices start at 0, and a bad one throws out_of_range from the mask
    // itself, so no check is needed here. Removing a path moves later entries down.
    x.Class<AvatarMask>("Engine.AvatarMask")
        .Base<Object>()
        .Ctor<>()
        .Property("transformCount", &AvatarMask::transformCount)
        .Method("AddTransformPath", [](AvatarMask& m, const std::string& p) { m.AddTransformPath(p); })
        .Method("AddTransformPath", &AvatarMask::AddTransformPath)
        .Method("RemoveTransformPath", &AvatarMask::RemoveTransformPath)
        .Method("GetTransformPath", &AvatarMask::GetTransformPath)
        .Method("GetTransformActive", &AvatarMask::GetTransformActive)
        .Method("SetTransformActive", &AvatarMask::SetTransformActive);

    // These names are what a script passes as the type in AddParameter.
    x.Enum<AnimatorControllerParameterType>("Engine.AnimatorControllerParameterType")
        .Value("Float", AnimatorControllerParameterType::Float)
        .Value("Int", AnimatorControllerParameterType::Int)
        .Value("Bool", AnimatorControllerParameterType::Bool)
        .Value("Trigger", AnimatorControllerParameterType::Trigger);
    // A script passes one of these as the mode in AddCondition, together with a parameter name and
    // a threshold.
    x.Enum<AnimatorConditionMode>("Engine.AnimatorConditionMode")
        .Value("If", AnimatorConditionMode::If)
        .Value("IfNot", AnimatorConditionMode::IfNot)
        .Value("Greater", AnimatorConditionMode::Greater)
        .Value("Less", AnimatorConditionMode::Less)
        .Value("Equals", AnimatorConditionMode::Equals)
        .Value("NotEqual", AnimatorConditionMode::NotEqual);
    // Controllers come from asset files; scripts and tests may also build small ones.
    x.Class<AnimatorController>("Engine.AnimatorController")
        .Base<Object>()
        .Ctor<>()
        .Field("defaultState", &AnimatorController::defaultState)
        .Property("stateCount", [](const AnimatorController& c) { return static_cast<int>(c.states.size()); })
        .Method("AddParameter", [](AnimatorController& c, const std::string& n, AnimatorControllerParameterType t) {
            // The default values keep their initial 0 and false, as the script gives only a name
            // and a type. Adding the same name again stores a second entry, but ParameterIndex
            // keeps finding the first.
            AnimatorControllerParameter prm;
            prm.name = n;
            prm.type = t;
            c.parameters.push_back(prm);
        })
        .Method("AddState", [](AnimatorController& c, const std::string& n, std::shared_ptr<AnimationClip> clip) {
            // The speed is left out of the braces and so stays 1. The clip may be null, which
            // makes a state without animation.
            c.states.push_back({n, std::move(clip)});
            // The index is what AddTransition expects. The first state gets 0, which is also the
            // initial defaultState, so it is the default unless a script picks another.
            return static_cast<int>(c.states.size() - 1);
        })
        .Method("AddTransition", [](AnimatorController& c, int from, int to, bool hasExitTime, float exitTime,
                                    float duration) {
            // The braces follow the member order of AnimatorStateTransition; from and to are both
            // int, so swapping those members would still compile and reverse every transition
            // built here. For example, (-1, 2, false, 1, 0.25) goes from any state to state 2 with
            // a quarter-second fade. The indices are only stored, so a transition may be added
            // before the states it names.
            c.transitions.push_back({from, to, hasExitTime, exitTime, duration, {}});
            // A script keeps this index to attach conditions; transitions are only appended here,
            // so it stays good.
            return static_cast<int>(c.transitions.size() - 1);
        })
        .Method("AddCondition", [](AnimatorController& c, int transition, AnimatorConditionMode mode,
                                   const std::string& parameter, float threshold) {
            // Each call appends one more condition to the transition; an index that AddTransition
            // never returned throws before anything changes.
            TransitionAt(c, transition).conditions.push_back({mode, parameter, threshold});
        })
        .Method("StateIndex", &AnimatorController::StateIndex);
}

// Graph, node and output handles, followed by the functions for particular kinds of node. Handles
// are registered as values, so a script holds copies rather than the graph itself. By default Lua
// compares userdata by identity, which would make two copies of one handle unequal; __eq compares
// them with the C++ operator instead.
KZ9_LUA_EXPORTS(EngineAnimationGraph) {
    x.Enum<DirectorUpdateMode>("Engine.Playables.DirectorUpdateMode")
        .Value("DSPClock", DirectorUpdateMode::DSPClock)
        .Value("GameTime", DirectorUpdateMode::GameTime)
        .Value("UnscaledGameTime", DirectorUpdateMode::UnscaledGameTime)
        .Value("Manual", DirectorUpdateMode::Manual);
    x.Enum<PlayState>("Engine.Playables.PlayState").Value("Paused", PlayState::Paused).Value("Playing", PlayState::Playing);
    x.Enum<PlayableTraversalMode>("Engine.Playables.PlayableTraversalMode")
        .Value("Mix", PlayableTraversalMode::Mix)
        .Value("Passthrough", PlayableTraversalMode::Passthrough);

    // Create without an argument passes an empty name. Evaluate without an argument leaves the
    // parameter to its C++ default, which needs the lambda, since a member pointer would demand
    // the argument.
    x.Value<PlayableGraph>("Engine.Playables.PlayableGraph")
        .Ctor<>()
        .StaticMethod("Create", [] { return PlayableGraph::Create(""); })
        .StaticMethod("Create", &PlayableGraph::Create)
        .Method("IsNull", &PlayableGraph::IsNull)
        .Method("IsValid", &PlayableGraph::IsValid)
        .Method("Destroy", &PlayableGraph::Destroy)
        .Method("GetEditorName", &PlayableGraph::GetEditorName)
        .Method("Play", &PlayableGraph::Play)
        .Method("Stop", &PlayableGraph::Stop)
        .Method("IsPlaying", &PlayableGraph::IsPlaying)
        .Method("GetTimeUpdateMode", &PlayableGraph::GetTimeUpdateMode)
        .Method("SetTimeUpdateMode", &PlayableGraph::SetTimeUpdateMode)
        .Method("GetPlayableCount", &PlayableGraph::GetPlayableCount)
        .Method("GetOutputCount", &PlayableGraph::GetOutputCount)
        .Method("Evaluate", [](PlayableGraph& g) { g.Evaluate(); })
        .Method("Evaluate", &PlayableGraph::Evaluate)
        .Meta("__eq", [](const PlayableGraph& a, const PlayableGraph& b) { return a == b; })
        .Meta("__tostring", [](const PlayableGraph& g) { return HandleText("PlayableGraph", g.index, g.generation); });

    // SetInputWeight has two C++ overloads, one taking an input index and one the connected node.
    // The casts select each by its signature; without them the member pointer would be ambiguous.
    // SetAnimatedProperties goes through a lambda that takes the non-const clip pointer, the type
    // under which clips are exported.
    x.Value<Playable>("Engine.Playables.Playable")
        .Ctor<>()
        .StaticProperty("Null", [] { return Playable::Null(); })
        .Method("IsNull", &Playable::IsNull)
        .Method("IsValid", &Playable::IsValid)
        .Method("GetGraph", &Playable::GetGraph)
        .Method("Destroy", &Playable::Destroy)
        .Method("DestroySubgraph", &Playable::DestroySubgraph)
        .Method("GetInputCount", &Playable::GetInputCount)
        .Method("SetInputCount", &Playable::SetInputCount)
        .Method("GetOutputCount", &Playable::GetOutputCount)
        .Method("SetOutputCount", &Playable::SetOutputCount)
        .Method("AddInput", &Playable::AddInput)
        .Method("ConnectInput", &Playable::ConnectInput)
        .Method("DisconnectInput", &Playable::DisconnectInput)
        .Method("GetInput", &Playable::GetInput)
        .Method("GetOutput", &Playable::GetOutput)
        .Method("GetInputWeight", &Playable::GetInputWeight)
        .Method("SetInputWeight", static_cast<void (Playable::*)(int, float)>(&Playable::SetInputWeight))
        .Method("SetInputWeight", static_cast<void (Playable::*)(Playable, float)>(&Playable::SetInputWeight))
        .Method("GetTime", &Playable::GetTime)
        .Method("SetTime", &Playable::SetTime)
        .Method("GetPreviousTime", &Playable::GetPreviousTime)
        .Method("GetSpeed", &Playable::GetSpeed)
        .Method("SetSpeed", &Playable::SetSpeed)
        .Method("GetDuration", &Playable::GetDuration)
        .Method("SetDuration", &Playable::SetDuration)
        .Method("GetDelay", &Playable::GetDelay)
        .Method("SetDelay", &Playable::SetDelay)
        .Method("IsDelayed", &Playable::IsDelayed)
        .Method("GetLeadTime", &Playable::GetLeadTime)
        .Method("SetLeadTime", &Playable::SetLeadTime)
        .Method("GetPlayState", &Playable::GetPlayState)
        .Method("Play", &Playable::Play)
        .Method("Pause", &Playable::Pause)
        .Method("IsDone", &Playable::IsDone)
        .Method("SetDone", &Playable::SetDone)
        .Method("GetPropagateSetTime", &Playable::GetPropagateSetTime)
        .Method("SetPropagateSetTime", &Playable::SetPropagateSetTime)
        .Method("GetTraversalMode", &Playable::GetTraversalMode)
        .Method("SetTraversalMode", &Playable::SetTraversalMode)
        .Method("SetAnimatedProperties", [](Playable& p, std::shared_ptr<AnimationClip> c) { p.SetAnimatedProperties(std::move(c)); })
        .Meta("__eq", [](const Playable& a, const Playable& b) { return a == b; })
        .Meta("__tostring", [](const Playable& p) { return HandleText("Playable", p.index, p.generation); });

    // The validity checks are called IsOutputNull and IsOutputValid here, not IsNull and IsValid
    // as on graphs and nodes, so a script cannot treat the handles alike. The shorter
    // SetSourcePlayable leaves the remaining argument to its C++ default.
    x.Value<PlayableOutput>("Engine.Playables.PlayableOutput")
        .Ctor<>()
        .StaticProperty("Null", [] { return PlayableOutput::Null(); })
        .Method("IsOutputNull", &PlayableOutput::IsOutputNull)
        .Method("IsOutputValid", &PlayableOutput::IsOutputValid)
        .Method("Destroy", &PlayableOutput::Destroy)
        .Method("GetName", &PlayableOutput::GetName)
        .Method("GetSourcePlayable", &PlayableOutput::GetSourcePlayable)
        .Method("SetSourcePlayable", [](PlayableOutput& o, Playable p) { o.SetSourcePlayable(p); })
        .Method("SetSourcePlayable", &PlayableOutput::SetSourcePlayable)
        .Method("GetSourceOutputPort", &PlayableOutput::GetSourceOutputPort)
        .Method("SetSourceOutputPort", &PlayableOutput::SetSourceOutputPort)
        .Method("GetWeight", &PlayableOutput::GetWeight)
        .Method("SetWeight", &PlayableOutput::SetWeight)
        .Method("GetUserData", &PlayableOutput::GetUserData)
        .Method("SetUserData", &PlayableOutput::SetUserData)
        .Method("GetReferenceObject", &PlayableOutput::GetReferenceObject)
        .Method("SetReferenceObject", &PlayableOutput::SetReferenceObject)
        .Method("AddNotificationReceiver", &PlayableOutput::AddNotificationReceiver)
        .Method("RemoveNotificationReceiver", &PlayableOutput::RemoveNotificationReceiver)
        .Method("GetNotificationReceivers", &PlayableOutput::GetNotificationReceivers)
        .Method("PushNotification", &PlayableOutput::PushNotification)
        .Meta("__eq", [](const PlayableOutput& a, const PlayableOutput& b) { return a == b; })
        .Meta("__tostring",
              [](const PlayableOutput& o) { return HandleText("PlayableOutput", o.index, o.generation); });

    // Built empty or straight from a string; id stays writable, so a script can also fill it in
    // later.
    x.Class<PlayableNotification>("Engine.Playables.Notification")
        .Ctor<>()
        .Ctor<std::string>()
        .Field("id", &PlayableNotification::id);
    // onNotify is a field that a script can assign, OnNotify a method it can call. The names
    // differ only in the case of one letter, and Lua tells them apart.
    x.Class<NotificationReceiver>("Engine.Playables.NotificationReceiver")
        .Ctor<>()
        .Field("onNotify", &NotificationReceiver::onNotify)
        .Method("OnNotify", &NotificationReceiver::OnNotify);

    // This class and the ones after it have no constructor here: they group static functions that
    // take the handle as their first argument. A script therefore writes
    // AnimationClipPlayable.Create(graph, clip), and passes a Playable to the getters and setters.
    x.Class<AnimationClipPlayable>("Engine.Animations.AnimationClipPlayable")
        .StaticMethod("Create", [](PlayableGraph g, std::shared_ptr<AnimationClip> c) {
            return AnimationClipPlayable::Create(g, std::move(c));
        })
        .StaticMethod("GetAnimationClip", [](Playable p) {
            // The C++ getter returns a pointer to a const clip, but scripts know only the
            // non-const type. The cast shares ownership and copies nothing, so a script that calls
            // SetCurve on the result edits the very clip the node holds.
            return std::const_pointer_cast<AnimationClip>(AnimationClipPlayable::GetAnimationClip(p));
        })
        .StaticMethod("GetApplyFootIK", &AnimationClipPlayable::GetApplyFootIK)
        .StaticMethod("SetApplyFootIK", &AnimationClipPlayable::SetApplyFootIK)
        .StaticMethod("GetApplyPlayableIK", &AnimationClipPlayable::GetApplyPlayableIK)
        .StaticMethod("SetApplyPlayableIK", &AnimationClipPlayable::SetApplyPlayableIK);
    // The shorter forms fill in what is left out: no inputs, and false for the last flag. A script
    // that starts with no inputs can add them through SetInputCount or AddInput on the node.
    x.Class<AnimationMixerPlayable>("Engine.Animations.AnimationMixerPlayable")
        .StaticMethod("Create", [](PlayableGraph g) { return AnimationMixerPlayable::Create(g, 0, false); })
        .StaticMethod("Create", [](PlayableGraph g, int n) { return AnimationMixerPlayable::Create(g, n, false); })
        .StaticMethod("Create", &AnimationMixerPlayable::Create);
    // Layer numbers arrive as long long rather than unsigned, so that a negative number from a
    // script is still negative when it is checked.
    x.Class<AnimationLayerMixerPlayable>("Engine.Animations.AnimationLayerMixerPlayable")
        .StaticMethod("Create", [](PlayableGraph g) { return AnimationLayerMixerPlayable::Create(g, 0); })
        .StaticMethod("Create", &AnimationLayerMixerPlayable::Create)
        .StaticMethod("IsLayerAdditive", [](Playable p, long long layer) {
            // Has to come before the cast: -1 as a 32-bit unsigned value would be 4294967295, and
            // the error would no longer name the real mistake.
            if (layer < 0) throw std::out_of_range("layer index must not be negative");
            return AnimationLayerMixerPlayable::IsLayerAdditive(p, static_cast<std::uint32_t>(layer));
        })
        .StaticMethod("SetLayerAdditive", [](Playable p, long long layer, bool on) {
            if (layer < 0) throw std::out_of_range("layer index must not be negative");
            AnimationLayerMixerPlayable::SetLayerAdditive(p, static_cast<std::uint32_t>(layer), on);
        })
        .StaticMethod("SetLayerMaskFromAvatarMask", [](Playable p, long long layer, std::shared_ptr<AvatarMask> m) {
            // The same check as for the additive flag, made before the mask is handed on, so a
            // refused call leaves the layer's mask as it was.
            if (layer < 0) throw std::out_of_range("layer index must not be negative");
            AnimationLayerMixerPlayable::SetLayerMaskFromAvatarMask(p, static_cast<std::uint32_t>(layer), std::move(m));
        });
    // The controller is a shared asset, while parameter values and the current state belong to the
    // node. That is why these functions take a Playable and not the controller: two nodes made
    // from one controller can be in different states. Play is registered twice, the shorter form
    // leaving the remaining arguments to their C++ defaults.
    x.Class<AnimatorControllerPlayable>("Engine.Animations.AnimatorControllerPlayable")
        .StaticMethod("Create", [](PlayableGraph g, std::shared_ptr<AnimatorController> c) {
            return AnimatorControllerPlayable::Create(g, std::move(c));
        })
        .StaticMethod("GetFloat", &AnimatorControllerPlayable::GetFloat)
        .StaticMethod("SetFloat", &AnimatorControllerPlayable::SetFloat)
        .StaticMethod("GetInteger", &AnimatorControllerPlayable::GetInteger)
        .StaticMethod("SetInteger", &AnimatorControllerPlayable::SetInteger)
        .StaticMethod("GetBool", &AnimatorControllerPlayable::GetBool)
        .StaticMethod("SetBool", &AnimatorControllerPlayable::SetBool)
        .StaticMethod("SetTrigger", &AnimatorControllerPlayable::SetTrigger)
        .StaticMethod("ResetTrigger", &AnimatorControllerPlayable::ResetTrigger)
        .StaticMethod("Play", [](Playable p, const std::string& s) { AnimatorControllerPlayable::Play(p, s); })
        .StaticMethod("Play", &AnimatorControllerPlayable::Play)
        .StaticMethod("CrossFade", &AnimatorControllerPlayable::CrossFade)
        .StaticMethod("GetCurrentStateName", &AnimatorControllerPlayable::GetCurrentStateName)
        .StaticMethod("GetCurrentStateTime", &AnimatorControllerPlayable::GetCurrentStateTime)
        .StaticMethod("GetNextStateName", &AnimatorControllerPlayable::GetNextStateName)
        .StaticMethod("IsInTransition", &AnimatorControllerPlayable::IsInTransition);
    // Adds just creation and the target; source, weight and notifications are reached through the
    // methods of PlayableOutput above.
    x.Class<AnimationPlayableOutput>("Engine.Animations.AnimationPlayableOutput")
        .StaticMethod("Create", &AnimationPlayableOutput::Create)
        .StaticMethod("GetTarget", &AnimationPlayableOutput::GetTarget)
        .StaticMethod("SetTarget", &AnimationPlayableOutput::SetTarget);
}

}  // namespace kz9::engine
