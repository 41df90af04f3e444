/*
 * Looks up states and parameters by name and checks that a controller's parts refer to each other
 * properly. Both lookups scan in order, so the first of two equal names wins.
 */
#include "engine/animation/AnimatorController.h"

#include <stdexcept>

namespace kz9::engine {

int AnimatorController::StateIndex(const std::string& stateName) const {
    for (std::size_t i = 0; i < states.size(); ++i)
        if (states[i].name == stateName) return static_cast<int>(i);
    return -1;
}

int AnimatorController::ParameterIndex(const std::string& parameter) const {
    for (std::size_t i = 0; i < parameters.size(); ++i)
        if (parameters[i].name == parameter) return static_cast<int>(i);
    return -1;
}

// Throws at the first fault found and changes nothing. A controller without states passes as long
// as it has no transitions, since any target index is then out of range.
void AnimatorController::Validate() const {
    int n = static_cast<int>(states.size());
    if (n > 0 && (defaultState < 0 || defaultState >= n))
        throw std::invalid_argument("controller " + name() + ": the default state does not exist");
    for (const auto& t : transitions) {
        // With three states, from may be -1 to 2 but to only 0 to 2: any state can be left, yet a
        // target must be definite.
        if (t.from < -1 || t.from >= n || t.to < 0 || t.to >= n)
            throw std::invalid_argument("controller " + name() + ": a transition names a state that does not exist");
        for (const auto& c : t.conditions)
            if (ParameterIndex(c.parameter) < 0)
                throw std::invalid_argument("controller " + name() + ": unknown parameter \"" + c.parameter + "\"");
    }
}

}  // namespace kz9::engine
