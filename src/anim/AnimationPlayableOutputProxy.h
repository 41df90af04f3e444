/*
 * Holds one animation output's handle in _output and forwards to it, or to the engine's static
 * functions for the target animator. Create comes first, binding the output to a graph and an
 * animator; a source node is then set from a plain handle, a mixer proxy or a clip handle. The
 * handle is public and is replaced by a further Create, after which the calls here go to the new
 * output.
 */
#pragma once
// A script's object for one animation output.
#include <memory>
#include <string>
#include <vector>

#include "anim/AnimationMixerPlayableProxy.h"
#include "engine/animation/Animator.h"
#include "engine/animation/PlayableNotification.h"

namespace kz9 {

class AnimationPlayableOutputProxy {
public:
    using Playable = engine::Playable;
    engine::PlayableOutput _output;

    void Create(engine::PlayableGraph graph, const std::string& name, std::shared_ptr<engine::Animator> animator) {
        _output = engine::AnimationPlayableOutput::Create(graph, name, std::move(animator));
    }
    engine::PlayableOutput GetPlayableOutput() const { return _output; }
    std::shared_ptr<engine::Animator> GetTarget() const { return engine::AnimationPlayableOutput::GetTarget(_output); }
    void SetTarget(std::shared_ptr<engine::Animator> value) { engine::AnimationPlayableOutput::SetTarget(_output, std::move(value)); }
    Playable GetSourcePlayable() const { return _output.GetSourcePlayable(); }
    void SetSourcePlayable(Playable value) { _output.SetSourcePlayable(value); }
    void SetSourcePlayable(Playable value, int port) { _output.SetSourcePlayable(value, port); }
    // Passes on the handle the mixer proxy holds now; a later Create on that proxy does not update
    // this output.
    void SetSourcePlayableMix(const AnimationMixerPlayableProxy& value) { _output.SetSourcePlayable(value._mixer); }
    void SetSourcePlayableMix(const AnimationMixerPlayableProxy& value, int port) {
        _output.SetSourcePlayable(value._mixer, port);
    }
    // Clip runs before the source is set, so if it throws, the output keeps its earlier source.
    void SetSourcePlayableClip(Playable value) { _output.SetSourcePlayable(Clip(value)); }
    void SetSourcePlayableClip(Playable value, int port) { _output.SetSourcePlayable(Clip(value), port); }
    int GetSourceOutputPort() const { return _output.GetSourceOutputPort(); }
    // Changes only the port and leaves the source node to the SetSourcePlayable family, whose
    // two-argument forms set both in one call.
    void SetSourceOutputPort(int value) { _output.SetSourceOutputPort(value); }
    float GetWeight() const { return _output.GetWeight(); }
    void SetWeight(float value) { _output.SetWeight(value); }
    std::shared_ptr<engine::Object> GetUserData() const { return _output.GetUserData(); }
    void SetUserData(std::shared_ptr<engine::Object> value) { _output.SetUserData(std::move(value)); }
    std::shared_ptr<engine::Object> GetReferenceObject() const { return _output.GetReferenceObject(); }
    void SetReferenceObject(std::shared_ptr<engine::Object> value) { _output.SetReferenceObject(std::move(value)); }
    void AddNotificationReceiver(std::shared_ptr<engine::NotificationReceiver> receiver) {
        _output.AddNotificationReceiver(std::move(receiver));
    }
    void RemoveNotificationReceiver(const std::shared_ptr<engine::NotificationReceiver>& receiver) {
        _output.RemoveNotificationReceiver(receiver);
    }
    std::vector<std::shared_ptr<engine::NotificationReceiver>> GetNotificationReceivers() const {
        return _output.GetNotificationReceivers();
    }
    void PushNotification(Playable origin, std::shared_ptr<engine::PlayableNotification> notification,
                          std::shared_ptr<engine::Object> context) {
        _output.PushNotification(origin, std::move(notification), std::move(context));
    }
    // The null and valid queries are separate calls on the handle, so a script can ask either
    // before using the output.
    bool IsOutputNull() const { return _output.IsOutputNull(); }
    bool IsOutputValid() const { return _output.IsOutputValid(); }

private:
    // Asks the engine for the node's clip, drops the answer and returns the same handle. The call
    // is made for its effect on a handle that is not a clip node, so it must stay although its
    // result is unused.
    static Playable Clip(Playable p) {
        engine::AnimationClipPlayable::GetAnimationClip(p);
        return p;
    }
};

}  // namespace kz9
