/*
 * Keeps one layer mixer node's handle in _mixer and adds the per-layer settings, additive blending
 * and avatar mask, to what its two bases offer. Create must fill the handle before a layer is set,
 * and calling it again makes the proxy refer to the new node, so layer settings have to be applied
 * to that one afresh.
 */
#pragma once
// A script's object for one layer mixer node.
#include <cstdint>

#include "anim/AnimationMixerPlayableProxy.h"
#include "engine/animation/AvatarMask.h"

namespace kz9 {

// ClipProxyInputs calls AddInputClip and its siblings on this class, which declares none itself;
// they come from PlayableNodeProxy, so both bases are needed.
class AnimationLayerMixerPlayableProxy : public PlayableNodeProxy<AnimationLayerMixerPlayableProxy>,
                                         public ClipProxyInputs<AnimationLayerMixerPlayableProxy> {
public:
    engine::Playable _mixer;

    void Create(engine::PlayableGraph graph, int inputcount) {
        _mixer = engine::AnimationLayerMixerPlayable::Create(graph, inputcount);
    }
    engine::Playable GetPlayable() const { return _mixer; }
    bool IsLayerAdditive(std::uint32_t layerIndex) const {
        return engine::AnimationLayerMixerPlayable::IsLayerAdditive(_mixer, layerIndex);
    }
    void SetLayerAdditive(std::uint32_t layerIndex, bool value) {
        engine::AnimationLayerMixerPlayable::SetLayerAdditive(_mixer, layerIndex, value);
    }
    void SetLayerMaskFromAvatarMask(std::uint32_t layerIndex, std::shared_ptr<engine::AvatarMask> mask) {
        engine::AnimationLayerMixerPlayable::SetLayerMaskFromAvatarMask(_mixer, layerIndex, std::move(mask));
    }

    engine::Playable& Held() { return _mixer; }
    const engine::Playable& Held() const { return _mixer; }
};

}  // namespace kz9
