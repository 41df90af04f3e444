/*
 * Keeps one clip node's handle in _clip and passes it to the engine's static clip functions.
 * Create fills the handle, so it comes before the getters and setters that need a node. Held
 * exposes the stored handle itself, while GetPlayable returns a copy of it.
 */
#pragma once
// A script's object for one clip node.
#include "anim/PlayableNodeProxy.h"

namespace kz9 {

class AnimationClipPlayableProxy : public PlayableNodeProxy<AnimationClipPlayableProxy> {
public:
    engine::Playable _clip;

    // Replaces the held handle; an earlier node stays in its graph.
    void Create(engine::PlayableGraph graph, std::shared_ptr<engine::AnimationClip> clip) {
        _clip = engine::AnimationClipPlayable::Create(graph, std::move(clip));
    }
    engine::Playable GetPlayable() const { return _clip; }
    std::shared_ptr<engine::AnimationClip> GetAnimationClip() const {
        // The cast only removes const: the script gets the node's own clip, not a duplicate, so
        // changes to it reach whoever else holds that clip.
        return std::const_pointer_cast<engine::AnimationClip>(engine::AnimationClipPlayable::GetAnimationClip(_clip));
    }
    bool GetApplyFootIK() const { return engine::AnimationClipPlayable::GetApplyFootIK(_clip); }
    void SetApplyFootIK(bool value) { engine::AnimationClipPlayable::SetApplyFootIK(_clip, value); }
    bool GetApplyPlayableIK() const { return engine::AnimationClipPlayable::GetApplyPlayableIK(_clip); }
    void SetApplyPlayableIK(bool value) { engine::AnimationClipPlayable::SetApplyPlayableIK(_clip, value); }

    engine::Playable& Held() { return _clip; }
    const engine::Playable& Held() const { return _clip; }
};

}  // namespace kz9
