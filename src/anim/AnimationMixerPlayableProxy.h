/*
 * Wraps a mixer node's handle and lets clip proxies be used as its inputs. ClipProxyInputs takes
 * the clip handle out of the given proxy and calls the matching plain-handle method on the derived
 * class, so the layer mixer proxy can share the same code. Both proxies must have been created
 * before they are connected.
 */
#pragma once
// A script's object for one mixer node.
#include "anim/AnimationClipPlayableProxy.h"

namespace kz9 {

// The clip-proxy variants of the mixer and layer mixer proxies: the clip node comes from the proxy.
template <class Self>
class ClipProxyInputs {
public:
    // Uses the handle the clip proxy holds at this moment, so call Create on that proxy first.
    void AddInputClipProxy(const AnimationClipPlayableProxy& sourcePlayable, int sourceOutputIndex, float weight) {
        S().AddInputClip(sourcePlayable._clip, sourceOutputIndex, weight);
    }
    void ConnectInputClipProxy(int inputIndex, const AnimationClipPlayableProxy& sourcePlayable, int sourceOutputIndex,
                               float weight) {
        S().ConnectInputClip(inputIndex, sourcePlayable._clip, sourceOutputIndex, weight);
    }
    // The input is found by its clip handle, not by index. If the clip proxy was created again
    // after connecting, its handle names the new node rather than the connected one.
    void SetInputWeightClipProxy(const AnimationClipPlayableProxy& input, float weight) {
        S().SetInputWeightClip(input._clip, weight);
    }

private:
    // The cast is valid only when Self itself derives from ClipProxyInputs<Self>, as both mixer
    // proxies do.
    Self& S() { return static_cast<Self&>(*this); }
};

class AnimationMixerPlayableProxy : public PlayableNodeProxy<AnimationMixerPlayableProxy>,
                                    public ClipProxyInputs<AnimationMixerPlayableProxy> {
public:
    engine::Playable _mixer;

    void Create(engine::PlayableGraph graph, int inputcount, bool normalizWeights) {
        _mixer = engine::AnimationMixerPlayable::Create(graph, inputcount, normalizWeights);
    }
    engine::Playable GetPlayable() const { return _mixer; }

    engine::Playable& Held() { return _mixer; }
    const engine::Playable& Held() const { return _mixer; }
};

}  // namespace kz9
