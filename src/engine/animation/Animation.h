#pragma once
// The legacy animation component: named clips played one at a time on the object, with a queue of
// clips that start when the playing one has finished. It plays through a graph of its own into the
// object's Animator (added when missing).
#include <deque>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/animation/AnimationClip.h"
#include "engine/animation/Animator.h"
#include "engine/animation/PlayableGraph.h"
#include "engine/core/Component.h"

namespace kz9::engine {

class Animation : public Component {
public:
    enum class QueueMode { CompleteOthers = 0, PlayNow = 2 };

    std::string TypeName() const override { return "Animation"; }

    std::shared_ptr<AnimationClip> clip;  // the default clip
    bool playAutomatically = true;

    void AddClip(std::shared_ptr<AnimationClip> c, const std::string& name);
    void RemoveClip(const std::string& name);
    std::shared_ptr<AnimationClip> GetClip(const std::string& name) const;
    int GetClipCount() const { return static_cast<int>(clips_.size()); }
    // Starts the clip from its start, dropping what was queued; false when no clip has the name.
    bool Play();
    bool Play(const std::string& name);
    // CompleteOthers: starts once the playing clip and those queued before have finished (at once
    // when nothing plays); PlayNow: as Play, keeping the queue. False when no clip has the name.
    bool PlayQueued(const std::string& name, QueueMode mode = QueueMode::CompleteOthers);
    void Stop();
    bool isPlaying() const;
    bool IsPlaying(const std::string& name) const;
    const std::string& playingName() const { return playing_; }  // "" when nothing plays
    int queuedCount() const { return static_cast<int>(queue_.size()); }

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    bool Start(const std::string& name);
    bool Finished() const;

    std::vector<std::pair<std::string, std::shared_ptr<AnimationClip>>> clips_;
    std::deque<std::string> queue_;
    std::string playing_;
    std::shared_ptr<Animator> animator_;
    PlayableGraph graph_;
    PlayableOutput output_;
    Playable node_;
};

KZ9_FIELDS(Animation, Component,
    Field("clip", &Animation::clip),
    Field("playAutomatically", &Animation::playAutomatically),
    Prop("isPlaying", &Animation::isPlaying))

}  // namespace kz9::engine
