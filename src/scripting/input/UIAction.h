#pragma once
// One step of a scripted UI animation: what it acts on, when, how long, its kind and generic
// numbered arguments (f_arg1..6 numbers, s_arg11..14 texts).
#include <memory>
#include <string>

#include "engine/gui/AnimationCurve.h"

namespace kz9::engine { class GameObject; }

namespace kz9 {

struct UIAction {
    std::shared_ptr<engine::AnimationCurve> curve;
    std::shared_ptr<engine::GameObject> bind_obj;
    float start_time = 0;
    float last_time = 0;
    int action_type = 0;
    float f_arg1 = 0, f_arg2 = 0, f_arg3 = 0, f_arg4 = 0, f_arg5 = 0, f_arg6 = 0;
    std::string s_arg11, s_arg12, s_arg13, s_arg14;
    float last_exec_time = -1;

    void Init(int actionType);
    // A new step (not yet run) with a copy of the curve's keys and the same object and arguments.
    std::shared_ptr<UIAction> Clone() const;
    // Numbers 1..6 and 11..14; others are logged and answered with 0 or "err".
    float GetFArg(int i) const;
    void SetFArg(int i, float v);
    std::string GetSArg(int i) const;
    void SetSArg(int i, const std::string& v);

private:
    float* FArg(int i);
    std::string* SArg(int i);
};

}  // namespace kz9
