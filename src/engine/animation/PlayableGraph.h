#pragma once
// The animation graph. A graph owns nodes (clip, mixer and layer mixer nodes) and outputs that feed
// a node's pose into an Animator. Scripts and components hold small value handles that carry a
// generation: once the graph, node or output is destroyed its slot's generation moves on, so an old
// handle is reported invalid (std::invalid_argument) instead of reaching freed or reused memory.
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace kz9::engine {

class AnimationClip;
class Animator;
class AnimatorController;
class AvatarMask;
class NotificationReceiver;
class Object;
class PlayableNotification;

// How a graph's time advances each frame; the values are the engine's.
enum class DirectorUpdateMode { DSPClock = 0, GameTime = 1, UnscaledGameTime = 2, Manual = 3 };
enum class PlayState { Paused = 0, Playing = 1 };
// Mix visits every input; Passthrough evaluates input 0 only (the others still advance in time).
enum class PlayableTraversalMode { Mix = 0, Passthrough = 1 };
enum class PlayableKind { Clip, Mixer, LayerMixer, Controller };

struct Playable;
struct PlayableOutput;

// A graph handle. Generation 0 is the null handle.
struct PlayableGraph {
    std::uint32_t index = 0, generation = 0;

    static PlayableGraph Create(const std::string& name);
    bool IsNull() const { return generation == 0; }
    bool IsValid() const;
    void Destroy();  // its nodes and outputs go with it
    const std::string& GetEditorName() const;
    void Play();
    void Stop();
    bool IsPlaying() const;
    DirectorUpdateMode GetTimeUpdateMode() const;
    void SetTimeUpdateMode(DirectorUpdateMode mode);
    int GetPlayableCount() const;
    int GetOutputCount() const;
    // Advances every playing node reachable from the outputs by dt seconds (times each output's
    // animator speed), writes the poses and then delivers the events reached. Manual graphs only move
    // through this; the others also through UpdateAll.
    void Evaluate(double dt = 0);
    // The per-frame step: every playing graph not in Manual mode, by the scaled or unscaled delta.
    static void UpdateAll(double scaledDelta, double unscaledDelta);
    static int LiveCount();  // graphs not yet destroyed (tests)
    static void DestroyAll();
    bool operator==(const PlayableGraph&) const = default;

private:
    void DeliverNotifications();
};

// A node handle of any kind; clip, mixer and layer mixer handles are this with a checked kind.
struct Playable {
    PlayableGraph graph;
    std::uint32_t index = 0, generation = 0;

    static Playable Null() { return {}; }
    bool IsNull() const { return generation == 0; }
    bool IsValid() const;
    PlayableKind GetKind() const;
    PlayableGraph GetGraph() const;
    void Destroy();
    // Destroys this node and every node that feeds it, directly or not.
    void DestroySubgraph();

    int GetInputCount() const;
    void SetInputCount(int count);
    int GetOutputCount() const;
    void SetOutputCount(int count);
    // Adds an input fed by source's output port; returns its index.
    int AddInput(Playable source, int sourceOutputIndex, float weight);
    void ConnectInput(int inputIndex, Playable source, int sourceOutputIndex, float weight);
    void DisconnectInput(int inputIndex);
    Playable GetInput(int inputIndex) const;   // the null handle for an empty input
    Playable GetOutput(int outputPort) const;  // the node this output feeds, or null
    float GetInputWeight(int inputIndex) const;
    void SetInputWeight(int inputIndex, float weight);
    void SetInputWeight(Playable input, float weight);  // the input that node feeds

    double GetTime() const;
    void SetTime(double t);  // also the previous time: a jump fires no events
    double GetPreviousTime() const;
    double GetSpeed() const;
    void SetSpeed(double s);
    double GetDuration() const;
    void SetDuration(double d);
    double GetDelay() const;
    void SetDelay(double d);
    bool IsDelayed() const;
    float GetLeadTime() const;
    void SetLeadTime(float t);
    PlayState GetPlayState() const;
    void Play();
    void Pause();
    bool IsDone() const;
    void SetDone(bool done);
    bool GetPropagateSetTime() const;
    void SetPropagateSetTime(bool on);
    PlayableTraversalMode GetTraversalMode() const;
    void SetTraversalMode(PlayableTraversalMode mode);
    // The node writes the clip's properties: they are bound up front, and its pose covers them (at
    // the rest pose where nothing else sets them). Null clears it.
    void SetAnimatedProperties(std::shared_ptr<const AnimationClip> clip);

    bool operator==(const Playable&) const = default;
};

struct AnimationClipPlayable {
    static Playable Create(PlayableGraph graph, std::shared_ptr<const AnimationClip> clip);
    static std::shared_ptr<const AnimationClip> GetAnimationClip(Playable clipNode);
    static bool GetApplyFootIK(Playable clipNode);
    static void SetApplyFootIK(Playable clipNode, bool on);
    static bool GetApplyPlayableIK(Playable clipNode);
    static void SetApplyPlayableIK(Playable clipNode, bool on);
};

struct AnimationMixerPlayable {
    // With normalizeWeights the inputs' weights are divided by their sum; otherwise what the weights
    // leave short of 1 stays at the rest pose.
    static Playable Create(PlayableGraph graph, int inputCount, bool normalizeWeights);
};

struct AnimationLayerMixerPlayable {
    // Layers apply in input order: an override layer moves the pose toward its own by its weight, an
    // additive layer adds its difference from the rest pose times its weight.
    static Playable Create(PlayableGraph graph, int inputCount);
    static bool IsLayerAdditive(Playable layerMixer, std::uint32_t layerIndex);
    static void SetLayerAdditive(Playable layerMixer, std::uint32_t layerIndex, bool additive);
    // Only the transforms the mask admits follow that layer; null clears the mask.
    static void SetLayerMaskFromAvatarMask(Playable layerMixer, std::uint32_t layerIndex,
                                           std::shared_ptr<const AvatarMask> mask);
};

// A node that runs an animator-controller asset: it starts in the default state, advances the
// state's clip by the node's time and takes the first transition whose conditions (and exit time)
// hold, cross-fading to the next state over the transition's duration.
struct AnimatorControllerPlayable {
    static Playable Create(PlayableGraph graph, std::shared_ptr<const AnimatorController> controller);
    static std::shared_ptr<const AnimatorController> GetController(Playable node);
    static float GetFloat(Playable node, const std::string& name);
    static void SetFloat(Playable node, const std::string& name, float value);
    static int GetInteger(Playable node, const std::string& name);
    static void SetInteger(Playable node, const std::string& name, int value);
    static bool GetBool(Playable node, const std::string& name);
    static void SetBool(Playable node, const std::string& name, bool value);
    static void SetTrigger(Playable node, const std::string& name);
    static void ResetTrigger(Playable node, const std::string& name);
    // Jumps to the state, at that fraction of its clip; CrossFade fades to it over `duration` s.
    static void Play(Playable node, const std::string& stateName, float normalizedTime = 0);
    static void CrossFade(Playable node, const std::string& stateName, float duration);
    static std::string GetCurrentStateName(Playable node);  // "" for a controller with no states
    static double GetCurrentStateTime(Playable node);        // seconds into the current state
    static bool IsInTransition(Playable node);
    static std::string GetNextStateName(Playable node);     // "" outside a transition
};

struct PlayableOutput {
    PlayableGraph graph;
    std::uint32_t index = 0, generation = 0;

    static PlayableOutput Null() { return {}; }
    bool IsOutputNull() const { return generation == 0; }
    bool IsOutputValid() const;
    void Destroy();
    const std::string& GetName() const;
    Playable GetSourcePlayable() const;
    void SetSourcePlayable(Playable source, int port = 0);
    int GetSourceOutputPort() const;
    void SetSourceOutputPort(int port);
    float GetWeight() const;
    void SetWeight(float weight);
    std::shared_ptr<Object> GetUserData() const;
    void SetUserData(std::shared_ptr<Object> value);
    std::shared_ptr<Object> GetReferenceObject() const;
    void SetReferenceObject(std::shared_ptr<Object> value);
    // Adding a receiver twice keeps one entry.
    void AddNotificationReceiver(std::shared_ptr<NotificationReceiver> receiver);
    void RemoveNotificationReceiver(const std::shared_ptr<NotificationReceiver>& receiver);
    std::vector<std::shared_ptr<NotificationReceiver>> GetNotificationReceivers() const;
    // Queued; every receiver gets it after the graph's next evaluation.
    void PushNotification(Playable origin, std::shared_ptr<PlayableNotification> notification,
                          std::shared_ptr<Object> context = nullptr);
    bool operator==(const PlayableOutput&) const = default;
};

struct AnimationPlayableOutput {
    static PlayableOutput Create(PlayableGraph graph, const std::string& name, std::shared_ptr<Animator> target);
    static std::shared_ptr<Animator> GetTarget(PlayableOutput output);  // nullptr once destroyed
    static void SetTarget(PlayableOutput output, std::shared_ptr<Animator> target);
};

}  // namespace kz9::engine
