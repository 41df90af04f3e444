#pragma once
// An animator-controller asset: one state machine of clip states, a default state, parameters and
// transitions. Transitions leave a state (or any state) when their conditions hold and, with an exit
// time, once the state has played that fraction of its clip; they cross-fade over their duration.
// The running state lives in the graph's controller node; the asset is shared and never changes
// while it plays.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Object.h"

namespace kz9::engine {

class AnimationClip;

enum class AnimatorControllerParameterType { Float = 1, Int = 3, Bool = 4, Trigger = 9 };
enum class AnimatorConditionMode { If = 1, IfNot = 2, Greater = 3, Less = 4, Equals = 6, NotEqual = 7 };

struct AnimatorControllerParameter {
    std::string name;
    AnimatorControllerParameterType type = AnimatorControllerParameterType::Float;
    float defaultFloat = 0;
    int defaultInt = 0;
    bool defaultBool = false;
};

struct AnimatorCondition {
    AnimatorConditionMode mode = AnimatorConditionMode::If;
    std::string parameter;
    float threshold = 0;
};

struct AnimatorStateTransition {
    int from = -1;  // state index; -1 = any state
    int to = 0;
    bool hasExitTime = false;
    float exitTime = 1;  // normalized: 1 = once the state's clip has played through once
    float duration = 0;  // seconds of cross-fade
    std::vector<AnimatorCondition> conditions;
};

struct AnimatorState {
    std::string name;
    std::shared_ptr<const AnimationClip> clip;  // none: the state holds the rest pose
    float speed = 1;
};

class AnimatorController : public Object {
public:
    std::string TypeName() const override { return "AnimatorController"; }

    std::vector<AnimatorControllerParameter> parameters;
    std::vector<AnimatorState> states;
    std::vector<AnimatorStateTransition> transitions;
    int defaultState = 0;

    int StateIndex(const std::string& stateName) const;      // -1 when absent
    int ParameterIndex(const std::string& parameter) const;  // -1 when absent
    // Refuses out-of-range state indices, unknown parameters and a default state that does not exist;
    // whoever builds a controller from outside data calls it.
    void Validate() const;
};

}  // namespace kz9::engine
