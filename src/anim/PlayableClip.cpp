/*
 * Builds a graph that feeds Clip to the object's Animator, and tears it down on disable. Awake and
 * OnEnable both call Init; _init lets only the first build, and OnDisable clears it for the next
 * enable.
 */
#include "anim/PlayableClip.h"

#include "engine/core/GameObject.h"

namespace kz9 {

using namespace engine;

void PlayableClip::Awake() {
    _animator = gameObject().GetComponent<Animator>();
    if (!_animator) _animator = gameObject().AddComponent<Animator>();
    Init();
}

void PlayableClip::Init() {
    if (_init || !Clip) return;
    _init = true;
    _graph = PlayableGraph::Create(gameObject().name());
    _graph.SetTimeUpdateMode(DirectorUpdateMode::GameTime);
    auto output = AnimationPlayableOutput::Create(_graph, gameObject().name(), _animator);
    _clipPlayable = AnimationClipPlayable::Create(_graph, Clip);
    output.SetSourcePlayable(_clipPlayable);
    _graph.Play();
    _clipPlayable.SetTime(ResetTimeOnEnable ? 0 : _lastTime);
}

void PlayableClip::OnDisable() {
    if (!_init) return;
    // The time is read before Destroy, while the node still exists; a clip stopped at 1.5 resumes
    // there when ResetTimeOnEnable is false.
    if (_clipPlayable.IsValid()) _lastTime = _clipPlayable.GetTime();
    if (_graph.IsValid()) _graph.Destroy();
    _init = false;
}

void PlayableClip::GetAnimationClips(std::vector<std::shared_ptr<AnimationClip>>& results) const {
    results.clear();
    if (Clip) results.push_back(Clip);
}

}  // namespace kz9
