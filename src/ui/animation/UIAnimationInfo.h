#pragma once
// One named timeline of a UI animation: its length and its steps, in list order.
#include <memory>
#include <string>
#include <vector>

#include "scripting/input/UIAction.h"

namespace kz9 {

struct UIAnimationInfo {
    std::string name;
    float last_time = 0;
    std::vector<std::shared_ptr<UIAction>> action_list;

    // "default", 10 seconds, no steps.
    void InitDefault();
    // name + "_clone", the same length and a clone of each step.
    std::shared_ptr<UIAnimationInfo> Clone() const;
    // Appends a step of that kind (start 0, length 1, not yet run); returns its index.
    int AddAction(int action_type);
    // Moves step `order` one place towards the front / back; returns its new index, or 0 and
    // changes nothing when it cannot move (or there is no such step).
    int UpAction(int order);
    int DownAction(int order);
    // Removes step `order` (nothing when there is none); returns the new count - 1, 0 when empty.
    int RemoveAction(int order);
};

}  // namespace kz9
