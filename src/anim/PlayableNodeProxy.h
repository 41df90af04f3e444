/*
 * Supplies node methods to a proxy class through static inheritance: the derived class passes
 * itself as Self and provides Held(), and H() uses that to reach the engine handle. The template
 * stores nothing, so handle and lifetime stay with the derived class, and no virtual call is
 * involved. Methods with the Clip suffix make the same engine call as their plain partners, but
 * pass the node through Clip() first.
 */
#pragma once
// The node operations the three node proxies share. Each forwards to the engine unchanged on the
// handle the proxy holds: a null or stale handle is the engine's to report, never the proxy's.
#include <memory>

#include "engine/animation/AnimationClip.h"
#include "engine/animation/PlayableGraph.h"

namespace kz9 {

// Self must derive from PlayableNodeProxy<Self> and offer Held() in const and non-const forms,
// both accessible from here. Self is still incomplete when this base is instantiated, so it may be
// used inside method bodies but not in the class layout.
template <class Self>
class PlayableNodeProxy {
public:
    using Playable = engine::Playable;

    // The engine call yields the index of the new input, but this wrapper returns void, so the
    // index does not reach the caller.
    void AddInput(Playable sourcePlayable, int sourceOutputIndex, float weight) {
        H().AddInput(sourcePlayable, sourceOutputIndex, weight);
    }
    // Clip() is evaluated before the engine's AddInput is entered, so if the kind check throws, no
    // input is added.
    void AddInputClip(Playable sourcePlayable, int sourceOutputIndex, float weight) {
        H().AddInput(Clip(sourcePlayable), sourceOutputIndex, weight);
    }
    void ConnectInput(int inputIndex, Playable sourcePlayable, int sourceOutputIndex, float weight) {
        H().ConnectInput(inputIndex, sourcePlayable, sourceOutputIndex, weight);
    }
    void ConnectInputClip(int inputIndex, Playable sourcePlayable, int sourceOutputIndex, float weight) {
        H().ConnectInput(inputIndex, Clip(sourcePlayable), sourceOutputIndex, weight);
    }
    void DisConnectInput(int inputPort) { H().DisconnectInput(inputPort); }
    void Destroy() { H().Destroy(); }
    double GetDuration() const { return H().GetDuration(); }
    void SetDuration(double value) { H().SetDuration(value); }
    double GetDelay() const { return H().GetDelay(); }
    void SetDelay(double delay) { H().SetDelay(delay); }
    bool IsDelayed() const { return H().IsDelayed(); }
    engine::PlayableGraph GetGraph() const { return H().GetGraph(); }
    Playable GetInput(int inputPort) const { return H().GetInput(inputPort); }
    int GetInputCount() const { return H().GetInputCount(); }
    void SetInputCount(int value) { H().SetInputCount(value); }
    float GetInputWeight(int inputIndex) const { return H().GetInputWeight(inputIndex); }
    // Picks the input by its index, where the next overload picks it by the connected node. Taking
    // the address of this name needs a cast or a lambda to choose between them.
    void SetInputWeight(int inputIndex, float weight) { H().SetInputWeight(inputIndex, weight); }
    void SetInputWeight(Playable input, float weight) { H().SetInputWeight(input, weight); }
    void SetInputWeightClip(Playable input, float weight) { H().SetInputWeight(Clip(input), weight); }
    float GetLeadTime() const { return H().GetLeadTime(); }
    void SetLeadTime(float value) { H().SetLeadTime(value); }
    Playable GetOutput(int outputPort) const { return H().GetOutput(outputPort); }
    int GetOutputCount() const { return H().GetOutputCount(); }
    void SetOutputCount(int value) { H().SetOutputCount(value); }
    engine::PlayState GetPlayState() const { return H().GetPlayState(); }
    void Play() { H().Play(); }
    void Pause() { H().Pause(); }
    double GetPreviousTime() const { return H().GetPreviousTime(); }
    double GetTime() const { return H().GetTime(); }
    void SetTime(double value) { H().SetTime(value); }
    double GetSpeed() const { return H().GetSpeed(); }
    void SetSpeed(double value) { H().SetSpeed(value); }
    bool GetPropagateSetTime() const { return H().GetPropagateSetTime(); }
    void SetPropagateSetTime(bool value) { H().SetPropagateSetTime(value); }
    engine::PlayableTraversalMode GetTraversalMode() const { return H().GetTraversalMode(); }
    void SetTraversalMode(engine::PlayableTraversalMode mode) { H().SetTraversalMode(mode); }
    bool IsDone() const { return H().IsDone(); }
    void SetDone(bool value) { H().SetDone(value); }
    bool IsNull() const { return H().IsNull(); }
    bool IsValid() const { return H().IsValid(); }
    void SetAnimatedProperties(std::shared_ptr<engine::AnimationClip> clip) { H().SetAnimatedProperties(std::move(clip)); }

protected:
    // A clip-node argument: the same handle, checked for its kind as the typed engine handle would be.
    static Playable Clip(Playable p) {
        // The returned clip is dropped on purpose; the call is made for the check it performs on
        // the handle.
        engine::AnimationClipPlayable::GetAnimationClip(p);
        return p;
    }

private:
    // The cast is valid only when this object really is a Self; a class that passed some other
    // type as Self would cause undefined behaviour. The const twin below lets getters work on a
    // const proxy.
    Playable& H() { return static_cast<Self*>(this)->Held(); }
    const Playable& H() const { return static_cast<const Self*>(this)->Held(); }
};

}  // namespace kz9
