#pragma once
// Loops one clip on the object's animator through a graph of its own, built each time the component
// is switched on and destroyed each time it is switched off (keeping the clip time when asked).
#include <memory>
#include <vector>

#include "engine/animation/AnimationClip.h"
#include "engine/animation/Animator.h"
#include "engine/animation/PlayableGraph.h"
#include "engine/core/Component.h"

namespace kz9 {

class PlayableClip : public engine::Component {
public:
    std::string TypeName() const override { return "PlayableClip"; }
    bool IsBehaviour() const override { return false; }  // the graph plays it; nothing per frame

    std::shared_ptr<engine::AnimationClip> Clip;
    bool ResetTimeOnEnable = true;  // 是否在激活时重置时间

    void Init();
    // The clip-source query: the list holds Clip alone, or nothing.
    void GetAnimationClips(std::vector<std::shared_ptr<engine::AnimationClip>>& results) const;
    // 添加Clip并删除Controller资产: an editor command; nothing to do at run time.
    void GetClipAndDeleteController() {}

    void Awake() override;
    void OnEnable() override { Init(); }
    void OnDisable() override;

    // What the component holds, for tests and tools.
    engine::PlayableGraph graph() const { return _graph; }
    engine::Playable clipPlayable() const { return _clipPlayable; }
    bool initialized() const { return _init; }

private:
    engine::PlayableGraph _graph;
    engine::Playable _clipPlayable;
    std::shared_ptr<engine::Animator> _animator;
    double _lastTime = 0;
    bool _init = false;
};

KZ9_FIELDS(PlayableClip, engine::Component,
    Field("Clip", &PlayableClip::Clip),
    Field("ResetTimeOnEnable", &PlayableClip::ResetTimeOnEnable))

}  // namespace kz9
