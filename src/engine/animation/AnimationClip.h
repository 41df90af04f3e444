#pragma once
// A keyframed clip: float curves bound by (transform path, property) and events at given times.
// Transform properties are "localPosition.x|y|z", "localRotation.x|y|z|w" and "localScale.x|y|z" on
// the transform at the path below the animator's object; any other property is a float the animator
// keeps by name (scripts read it back), which is what the game's clips use for material values.
#include <string>
#include <vector>

namespace kz9::engine {

struct ClipKey {
    double time = 0;
    float value = 0;
};

// Linear between keys, held flat before the first and after the last. (The UI's eased curve is
// gui's AnimationCurve; clips keep their own so this folder stands on core alone.)
struct ClipCurve {
    std::string path;      // "" is the animator's own transform
    std::string property;  // see above
    std::vector<ClipKey> keys;  // sorted by time
    float Evaluate(double time) const;
};

struct AnimationEvent {
    double time = 0;
    std::string functionName;     // delivered to the object's components by this name ("PlayEffect")
    std::string stringParameter;
};

enum class WrapMode { Once, Loop };

class AnimationClip {
public:
    std::string name;
    double length = 0;  // seconds; at least the last key's time
    WrapMode wrapMode = WrapMode::Once;
    std::vector<ClipCurve> curves;
    std::vector<AnimationEvent> events;  // sorted by time

    // Clip time for a node's local time: wrapped for looping clips, clamped to [0, length] otherwise.
    double ClipTime(double localTime) const;
    // Sorts keys and events and extends the length to the last key or event; parsers call it.
    void Normalize();
};

}  // namespace kz9::engine
