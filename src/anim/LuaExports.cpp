// The playable proxies as scripts see them: one class each, every method forwarding to the engine.
#include <cstdint>
#include <stdexcept>

#include "anim/AnimationClipPlayableProxy.h"
#include "anim/AnimationLayerMixerPlayableProxy.h"
#include "anim/AnimationMixerPlayableProxy.h"
#include "anim/AnimationPlayableOutputProxy.h"
#include "engine/animation/PlayableLuaTypes.h"

namespace kz9 {
namespace {

using engine::Playable;

// Layer indices are unsigned: a negative one from a script is refused, not wrapped round.
std::uint32_t LayerIndex(long long layerIndex) {
    // The parameter is a signed 64-bit value so that the sign is still there to test: -1 cast
    // straight to 32 unsigned bits would become layer 4294967295. Zero is accepted as the first
    // layer.
    if (layerIndex < 0) throw std::out_of_range("layer index must not be negative");
    return static_cast<std::uint32_t>(layerIndex);
}

// A method the proxy inherits, bound on the proxy's own type (the binding converts only exported types).
template <class P, class R, class B, class... A>
auto Self(R (B::*m)(A...)) {
    // Callers name only P; R, B and A are deduced from the member pointer, where B is the class
    // that declares the method. The lambda therefore takes a P&, and C++ converts it to B when the
    // pointer is applied. The pointer is captured by value, so the result outlives this call.
    return [m](P& p, A... a) -> R { return (p.*m)(std::forward<A>(a)...); };
}
// A pointer to a const member has a different type and would not match the overload above. This
// one hands the binding a const P&, so getters stay callable on a const proxy.
template <class P, class R, class B, class... A>
auto Self(R (B::*m)(A...) const) {
    return [m](const P& p, A... a) -> R { return (p.*m)(std::forward<A>(a)...); };
}

// Registers the common node methods on one proxy type. One shared chain keeps the script names the
// same for the clip, mixer and layer mixer proxies, and a method added here reaches all three.
// Overloaded members cannot go through Self, because the compiler could not tell which one is
// meant; that is why SetInputWeight is bound by two lambdas, one taking an input index and one
// taking the input node.
template <class P>
void NodeMethods(engine::LuaClass<P>& c) {
    // The word template is required because the type of c depends on P; without it the compiler
    // would read the angle bracket as a less-than sign.
    c.template Ctor<>()
        .Method("GetPlayable", Self<P>(&P::GetPlayable))
        .Method("AddInput", Self<P>(&P::AddInput))
        .Method("AddInputClip", Self<P>(&P::AddInputClip))
        .Method("ConnectInput", Self<P>(&P::ConnectInput))
        .Method("ConnectInputClip", Self<P>(&P::ConnectInputClip))
        .Method("DisConnectInput", Self<P>(&P::DisConnectInput))
        .Method("Destroy", Self<P>(&P::Destroy))
        .Method("GetDuration", Self<P>(&P::GetDuration))
        .Method("SetDuration", Self<P>(&P::SetDuration))
        .Method("GetDelay", Self<P>(&P::GetDelay))
        .Method("SetDelay", Self<P>(&P::SetDelay))
        .Method("IsDelayed", Self<P>(&P::IsDelayed))
        .Method("GetGraph", Self<P>(&P::GetGraph))
        .Method("GetInput", Self<P>(&P::GetInput))
        .Method("GetInputCount", Self<P>(&P::GetInputCount))
        .Method("SetInputCount", Self<P>(&P::SetInputCount))
        .Method("GetInputWeight", Self<P>(&P::GetInputWeight))
        .Method("SetInputWeight", [](P& p, int index, float w) { p.SetInputWeight(index, w); })
        .Method("SetInputWeight", [](P& p, Playable input, float w) { p.SetInputWeight(input, w); })
        .Method("SetInputWeightClip", Self<P>(&P::SetInputWeightClip))
        .Method("GetLeadTime", Self<P>(&P::GetLeadTime))
        .Method("SetLeadTime", Self<P>(&P::SetLeadTime))
        .Method("GetOutput", Self<P>(&P::GetOutput))
        .Method("GetOutputCount", Self<P>(&P::GetOutputCount))
        .Method("SetOutputCount", Self<P>(&P::SetOutputCount))
        .Method("GetPlayState", Self<P>(&P::GetPlayState))
        .Method("Play", Self<P>(&P::Play))
        .Method("Pause", Self<P>(&P::Pause))
        .Method("GetPreviousTime", Self<P>(&P::GetPreviousTime))
        .Method("GetTime", Self<P>(&P::GetTime))
        .Method("SetTime", Self<P>(&P::SetTime))
        .Method("GetSpeed", Self<P>(&P::GetSpeed))
        .Method("SetSpeed", Self<P>(&P::SetSpeed))
        .Method("GetPropagateSetTime", Self<P>(&P::GetPropagateSetTime))
        .Method("SetPropagateSetTime", Self<P>(&P::SetPropagateSetTime))
        .Method("GetTraversalMode", Self<P>(&P::GetTraversalMode))
        .Method("SetTraversalMode", Self<P>(&P::SetTraversalMode))
        .Method("IsDone", Self<P>(&P::IsDone))
        .Method("SetDone", Self<P>(&P::SetDone))
        .Method("IsNull", Self<P>(&P::IsNull))
        .Method("IsValid", Self<P>(&P::IsValid))
        .Method("SetAnimatedProperties", Self<P>(&P::SetAnimatedProperties));
}

// Adds the methods whose names end in ClipProxy. They are kept out of NodeMethods because only the
// two mixer proxies are registered with them; instantiating this for the clip proxy would demand
// the same members there.
template <class P>
void ClipProxyMethods(engine::LuaClass<P>& c) {
    c.Method("AddInputClipProxy", Self<P>(&P::AddInputClipProxy))
        .Method("ConnectInputClipProxy", Self<P>(&P::ConnectInputClipProxy))
        .Method("SetInputWeightClipProxy", Self<P>(&P::SetInputWeightClipProxy));
}

}  // namespace

// Each node proxy is registered in the same order: create the class, add the shared methods, then
// add what is particular to that type. The output proxy shares none of the node methods and is
// bound in a single chain.
KZ9_LUA_EXPORTS(AnimProxies) {
    // Held in a named variable because NodeMethods takes a non-const reference, which cannot bind
    // to a temporary, and because the chain continues on it afterwards.
    auto clip = x.Class<AnimationClipPlayableProxy>("AnimationClipPlayableProxy");
    NodeMethods(clip);
    // These members are bound directly, without Self, so each pointer must already name the
    // exported proxy as its class. Moving one of them into a base class would change the type of
    // the pointer and call for Self here.
    clip.Field("_clip", &AnimationClipPlayableProxy::_clip)
        .Method("Create", &AnimationClipPlayableProxy::Create)
        .Method("GetAnimationClip", &AnimationClipPlayableProxy::GetAnimationClip)
        .Method("GetApplyFootIK", &AnimationClipPlayableProxy::GetApplyFootIK)
        .Method("SetApplyFootIK", &AnimationClipPlayableProxy::SetApplyFootIK)
        .Method("GetApplyPlayableIK", &AnimationClipPlayableProxy::GetApplyPlayableIK)
        .Method("SetApplyPlayableIK", &AnimationClipPlayableProxy::SetApplyPlayableIK);

    auto mixer = x.Class<AnimationMixerPlayableProxy>("AnimationMixerPlayableProxy");
    NodeMethods(mixer);
    // Comes on top of NodeMethods, so scripts see both families of input methods on this mixer.
    ClipProxyMethods(mixer);
    mixer.Field("_mixer", &AnimationMixerPlayableProxy::_mixer).Method("Create", &AnimationMixerPlayableProxy::Create);

    auto layers = x.Class<AnimationLayerMixerPlayableProxy>("AnimationLayerMixerPlayableProxy");
    NodeMethods(layers);
    ClipProxyMethods(layers);
    // Every method here that takes a layer number receives it as a signed value and passes it
    // through LayerIndex. A script asking for layer -1 gets the out_of_range exception, and the
    // proxy method is not entered.
    layers.Field("_mixer", &AnimationLayerMixerPlayableProxy::_mixer)
        .Method("Create", &AnimationLayerMixerPlayableProxy::Create)
        .Method("IsLayerAdditive",
                [](const AnimationLayerMixerPlayableProxy& p, long long i) { return p.IsLayerAdditive(LayerIndex(i)); })
        .Method("SetLayerAdditive", [](AnimationLayerMixerPlayableProxy& p, long long i,
                                       bool v) { p.SetLayerAdditive(LayerIndex(i), v); })
        .Method("SetLayerMaskFromAvatarMask",
                [](AnimationLayerMixerPlayableProxy& p, long long i, std::shared_ptr<engine::AvatarMask> m) {
                    // The mask arrives by value, so the lambda owns its reference and can move it
                    // on without another reference count change.
                    p.SetLayerMaskFromAvatarMask(LayerIndex(i), std::move(m));
                });

    using O = AnimationPlayableOutputProxy;
    // Overloads that differ in the port argument are registered twice under one name, with a
    // lambda for each count of arguments. The short form calls the C++ short form, so whatever
    // port applies then is decided by the proxy and not here. The Mix variants take the mixer
    // proxy object itself, where the others take a Playable handle.
    x.Class<O>("AnimationPlayableOutputProxy")
        .Ctor<>()
        .Field("_output", &O::_output)
        .Method("Create", &O::Create)
        .Method("GetPlayableOutput", &O::GetPlayableOutput)
        .Method("GetTarget", &O::GetTarget)
        .Method("SetTarget", &O::SetTarget)
        .Method("GetSourcePlayable", &O::GetSourcePlayable)
        .Method("SetSourcePlayable", [](O& o, Playable p) { o.SetSourcePlayable(p); })
        .Method("SetSourcePlayable", [](O& o, Playable p, int port) { o.SetSourcePlayable(p, port); })
        .Method("SetSourcePlayableMix", [](O& o, const AnimationMixerPlayableProxy& m) { o.SetSourcePlayableMix(m); })
        .Method("SetSourcePlayableMix",
                [](O& o, const AnimationMixerPlayableProxy& m, int port) { o.SetSourcePlayableMix(m, port); })
        .Method("SetSourcePlayableClip", [](O& o, Playable p) { o.SetSourcePlayableClip(p); })
        .Method("SetSourcePlayableClip", [](O& o, Playable p, int port) { o.SetSourcePlayableClip(p, port); })
        .Method("GetSourceOutputPort", &O::GetSourceOutputPort)
        .Method("SetSourceOutputPort", &O::SetSourceOutputPort)
        .Method("GetWeight", &O::GetWeight)
        .Method("SetWeight", &O::SetWeight)
        .Method("GetUserData", &O::GetUserData)
        .Method("SetUserData", &O::SetUserData)
        .Method("GetReferenceObject", &O::GetReferenceObject)
        .Method("SetReferenceObject", &O::SetReferenceObject)
        .Method("AddNotificationReceiver", &O::AddNotificationReceiver)
        .Method("RemoveNotificationReceiver", &O::RemoveNotificationReceiver)
        .Method("GetNotificationReceivers", &O::GetNotificationReceivers)
        .Method("PushNotification", &O::PushNotification)
        .Method("IsOutputNull", &O::IsOutputNull)
        .Method("IsOutputValid", &O::IsOutputValid);
}

}  // namespace kz9
