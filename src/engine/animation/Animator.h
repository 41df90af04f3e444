#pragma once
// The component an animation output drives. It maps each (path, property) a clip animates to a
// channel of a flat pose, keeps the rest pose of every bound transform (what a channel falls back to
// when no input covers it), writes blended poses back to the transforms and hands animation events
// to the components of its object by function name.
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/Component.h"

namespace kz9::engine {

class AnimationClip;
class Transform;

class Animator : public Component {
public:
    std::string TypeName() const override { return "Animator"; }
    bool IsBehaviour() const override { return false; }  // the graph drives it, not the frame passes

    float speed() const { return speed_; }
    void set_speed(float s) { speed_ = s; }

    // Animated float properties (curves whose property is not a transform one).
    float GetFloat(const std::string& name) const;

    // ---- used by the graph ----
    // Channel of each curve of the clip (-1 where its path names no transform); computed once per clip.
    const std::vector<int>& Bind(const std::shared_ptr<const AnimationClip>& clip);
    int channelCount() const { return static_cast<int>(rest_.size()); }
    const std::vector<float>& restPose() const { return rest_; }
    // First channel (x) of every animated rotation; x, y, z, w follow it.
    const std::vector<int>& rotationChannels() const { return rotations_; }
    // Path of the transform a channel belongs to; null for an animated float.
    const std::string* PathOfChannel(int channel) const;
    void Apply(const std::vector<float>& pose);
    // Events reached during an evaluation, delivered by DeliverEvents once the whole graph is done.
    void QueueEvent(std::shared_ptr<const AnimationClip> clip, int eventIndex);
    void DeliverEvents();

private:
    struct Target {
        std::string path;
        std::weak_ptr<Component> transform;
        int first = 0;  // 10 channels: position xyz, rotation xyzw, scale xyz
        bool position = false, rotation = false, scale = false;  // which parts clips animate
    };
    int ChannelFor(const std::string& path, const std::string& property);

    float speed_ = 1;
    std::vector<float> rest_;
    std::vector<int> rotations_;
    std::vector<Target> targets_;
    std::unordered_map<std::string, int> targetByPath_;
    std::unordered_map<std::string, int> floatChannel_;
    std::unordered_map<std::string, float> floats_;
    struct Binding {
        std::weak_ptr<const AnimationClip> clip;  // a new clip at a freed one's address binds afresh
        std::vector<int> channels;
    };
    std::unordered_map<const AnimationClip*, Binding> bindings_;
    struct Pending {
        std::shared_ptr<const AnimationClip> clip;
        int index;
    };
    std::vector<Pending> pending_;
    std::vector<Pending> delivering_;
    std::vector<std::shared_ptr<Component>> receivers_;
};

KZ9_FIELDS(Animator, Component,
    Prop("speed", &Animator::speed, &Animator::set_speed))

}  // namespace kz9::engine
