/*
 * Lays the properties that clips animate out as one flat array of floats and carries evaluated
 * poses back to the object. Bind turns a clip's curves into channel numbers, growing the rest pose
 * as new targets appear; Apply later reads a pose with the same layout. Channels are only
 * appended, so a number handed out once stays good. Events take a separate path: they are queued
 * during evaluation and sent to the components afterwards.
 */
#include "engine/animation/Animator.h"

#include <cmath>

#include "engine/animation/AnimationClip.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"

namespace kz9::engine {

namespace {

// Offset of a transform property inside a target's ten channels, -1 for a float property.
int TransformOffset(const std::string& property) {
    static const char* const kNames[] = {
        "localPosition.x", "localPosition.y", "localPosition.z", "localRotation.x", "localRotation.y",
        "localRotation.z", "localRotation.w", "localScale.x",    "localScale.y",    "localScale.z"};
    for (int i = 0; i < 10; ++i)
        if (property == kNames[i]) return i;
    return -1;
}

}  // namespace

float Animator::GetFloat(const std::string& name) const {
    auto it = floats_.find(name);
    return it == floats_.end() ? 0.f : it->second;
}

// Finds or creates the channel of one property. A transform gets all ten channels at once, even if
// a single one is animated, so a target whose first channel is 20 has localRotation.y at 24. Float
// properties are keyed by property alone: curves with the same property on different paths share a
// channel.
int Animator::ChannelFor(const std::string& path, const std::string& property) {
    int offset = TransformOffset(property);
    if (offset < 0) {
        // channelCount() is read before the push below, so the new entry holds the index its value
        // is about to take.
        auto [it, added] = floatChannel_.try_emplace(property, channelCount());
        if (added) rest_.push_back(0.f);
        return it->second;
    }
    auto found = targetByPath_.find(path);
    int t;
    if (found != targetByPath_.end()) {
        t = found->second;
    } else {
        Transform* tr = path.empty() ? &transform() : transform().Find(path);
        // Returns before anything is recorded, so the curve gets -1 and takes no room in the pose.
        if (!tr) return -1;
        t = static_cast<int>(targets_.size());
        Target target;
        target.path = path;
        target.transform = tr->shared_from_this();
        target.first = channelCount();
        glm::vec3 p = tr->localPosition(), s = tr->localScale();
        glm::quat q = tr->localRotation();
        rest_.insert(rest_.end(), {p.x, p.y, p.z, q.x, q.y, q.z, q.w, s.x, s.y, s.z});
        targets_.push_back(target);
        targetByPath_.emplace(path, t);
    }
    Target& target = targets_[t];
    // Must come before the flag is set on the next line: the flag being still false is what lists
    // each rotation just once, however many of its components have curves.
    if (offset >= 3 && offset < 7 && !target.rotation) rotations_.push_back(target.first + 3);
    (offset < 3 ? target.position : offset < 7 ? target.rotation : target.scale) = true;
    return target.first + offset;
}

const std::string* Animator::PathOfChannel(int channel) const {
    for (const auto& t : targets_)
        if (channel >= t.first && channel < t.first + 10) return &t.path;
    return nullptr;
}

const std::vector<int>& Animator::Bind(const std::shared_ptr<const AnimationClip>& clip) {
    auto it = bindings_.find(clip.get());
    if (it != bindings_.end() && it->second.clip.lock() == clip) return it->second.channels;
    Binding b{clip, {}};
    b.channels.reserve(clip->curves.size());
    for (const auto& curve : clip->curves) b.channels.push_back(ChannelFor(curve.path, curve.property));
    return (bindings_[clip.get()] = std::move(b)).channels;
}

// The pose needs at least channelCount() values. Only parts that some clip animates are written,
// so code may still move the others by hand.
void Animator::Apply(const std::vector<float>& pose) {
    for (const auto& target : targets_) {
        auto component = target.transform.lock();
        if (!component || component->IsDestroyed()) continue;
        auto& tr = static_cast<Transform&>(*component);
        const float* c = pose.data() + target.first;
        if (target.position) tr.set_localPosition({c[0], c[1], c[2]});
        if (target.rotation) {
            // The quaternion constructor takes w first, while the channels hold x, y, z, w.
            glm::quat q(c[6], c[3], c[4], c[5]);
            float len = glm::length(q);
            // Blending opposite rotations can cancel out; keep the rest rotation then.
            tr.set_localRotation(len > 1e-6f ? q / len : glm::quat(rest_[target.first + 6], rest_[target.first + 3],
                                                                    rest_[target.first + 4], rest_[target.first + 5]));
        }
        if (target.scale) tr.set_localScale({c[7], c[8], c[9]});
    }
    for (const auto& [name, channel] : floatChannel_) floats_[name] = pose[channel];
}

void Animator::QueueEvent(std::shared_ptr<const AnimationClip> clip, int eventIndex) {
    pending_.push_back({std::move(clip), eventIndex});
}

void Animator::DeliverEvents() {
    if (pending_.empty()) return;
    // A receiver may evaluate a graph again or destroy this object; deliver from a copy.
    delivering_.swap(pending_);
    // Keeps this component alive through the loop even if a receiver drops the last other
    // reference to it.
    auto self = shared_from_this();
    for (const auto& p : delivering_) {
        // Checked again for each event, since an earlier receiver may have destroyed the object;
        // the remaining events are then dropped.
        if (IsDestroyed() || !gameObjectPtr() || gameObject().IsDestroyed()) break;
        const AnimationEvent& e = p.clip->events[p.index];
        // A copy of the list (kept between frames): a receiver may add or remove components.
        std::vector<std::shared_ptr<Component>> components;
        // Takes the kept buffer out of the member, so a nested delivery fills a list of its own.
        components.swap(receivers_);
        components.assign(gameObject().components().begin(), gameObject().components().end());
        for (const auto& c : components)
            if (!c->IsDestroyed()) c->ReceiveMessage(e.functionName, e.stringParameter);
        components.clear();
        // Puts the larger buffer back for reuse. It was cleared first, so no component is kept
        // alive between deliveries.
        if (receivers_.capacity() < components.capacity()) receivers_.swap(components);
    }
    delivering_.clear();
}

}  // namespace kz9::engine
