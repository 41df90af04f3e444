/*
 * Plays named clips one at a time through a playable graph that drives the object's Animator.
 * Awake builds the graph and its output, and each started clip replaces the single node feeding
 * that output. Update moves on to queued names once the current node is done.
 */
#include "engine/animation/Animation.h"

#include "engine/core/Diagnostics.h"
#include "engine/core/GameObject.h"

namespace kz9::engine {

void Animation::Awake() {
    animator_ = gameObject().GetComponent<Animator>();
    if (!animator_) animator_ = gameObject().AddComponent<Animator>();
    graph_ = PlayableGraph::Create(gameObject().name());
    output_ = AnimationPlayableOutput::Create(graph_, "Animation", animator_);
    graph_.Play();
}

void Animation::Start() {
    // A clip started by name before this point leaves playing_ set, so automatic play does not
    // override it.
    if (playAutomatically && clip && playing_.empty()) {
        if (!GetClip(clip->name)) AddClip(clip, clip->name);
        Play(clip->name);
    }
}

void Animation::OnDestroy() {
    if (graph_.IsValid()) graph_.Destroy();
}

void Animation::AddClip(std::shared_ptr<AnimationClip> c, const std::string& name) {
    if (!c) throw std::invalid_argument("AddClip needs a clip");
    // Replacing a clip does not touch a running node, which was created from the earlier clip; the
    // new one is used from the next start.
    for (auto& [n, existing] : clips_)
        if (n == name) {
            existing = std::move(c);
            return;
        }
    clips_.emplace_back(name, std::move(c));
}

void Animation::RemoveClip(const std::string& name) {
    // Removing the current clip stops playback and empties the whole queue; removing another only
    // takes its own entries out of the queue.
    if (name == playing_) Stop();
    std::erase_if(clips_, [&](const auto& e) { return e.first == name; });
    std::erase(queue_, name);
}

std::shared_ptr<AnimationClip> Animation::GetClip(const std::string& name) const {
    for (const auto& [n, c] : clips_)
        if (n == name) return c;
    return nullptr;
}

// Leaves the queue alone, which lets Update and PlayQueued use it without losing the names still
// waiting.
bool Animation::Start(const std::string& name) {
    auto c = GetClip(name);
    if (!c) {
        diagnostics::Warning("Animation on \"" + gameObject().name() + "\": no clip named \"" + name + "\"");
        return false;
    }
    if (!graph_.IsValid()) return false;  // destroyed
    if (node_.IsValid()) node_.Destroy();
    node_ = AnimationClipPlayable::Create(graph_, c);
    output_.SetSourcePlayable(node_);
    playing_ = name;
    return true;
}

bool Animation::Play() {
    if (!clip) return false;
    if (!GetClip(clip->name)) AddClip(clip, clip->name);
    return Play(clip->name);
}

bool Animation::Play(const std::string& name) {
    // The queue is cleared only after a successful start, so an unknown name disturbs neither the
    // current clip nor the waiting ones.
    if (!Start(name)) return false;
    queue_.clear();
    return true;
}

bool Animation::PlayQueued(const std::string& name, QueueMode mode) {
    if (!GetClip(name)) {
        diagnostics::Warning("Animation on \"" + gameObject().name() + "\": no clip named \"" + name + "\" to queue");
        return false;
    }
    if (mode == QueueMode::PlayNow || !isPlaying()) return Start(name);
    queue_.push_back(name);
    return true;
}

void Animation::Stop() {
    if (node_.IsValid()) node_.Destroy();
    node_ = {};
    playing_.clear();
    queue_.clear();
}

bool Animation::Finished() const { return !node_.IsValid() || node_.IsDone(); }
// playing_ keeps its name after a clip ends, so the node has to be checked as well.
bool Animation::isPlaying() const { return !playing_.empty() && !Finished(); }
bool Animation::IsPlaying(const std::string& name) const { return name == playing_ && isPlaying(); }

void Animation::Update() {
    // A finished clip holds its last pose until the next queued one takes over.
    while (!queue_.empty() && Finished()) {
        std::string next = std::move(queue_.front());
        queue_.pop_front();
        // If Finished still holds after this, the loop tries the next name; each pass removes one
        // entry, so it ends.
        Start(next);
    }
}

}  // namespace kz9::engine
