/*
 * Stores the data of one animation step and maps argument numbers to its fields. The getters and
 * setters go through FArg and SArg, where a null pointer means an unknown number; 7 to 10 belong
 * to neither range.
 */
#include "scripting/input/UIAction.h"

#include "engine/console/Console.h"

namespace kz9 {

// Leaves the arguments, curve, object and last_exec_time as they were, so a reused step keeps
// them.
void UIAction::Init(int actionType) {
    action_type = actionType;
    start_time = 0;
    last_time = 1;
}

std::shared_ptr<UIAction> UIAction::Clone() const {
    // The member-wise copy shares the curve pointer, so the curve is rebuilt below; otherwise
    // editing the clone's keys would change this step too.
    auto a = std::make_shared<UIAction>(*this);
    a->last_exec_time = -1;
    a->curve = curve ? std::make_shared<engine::AnimationCurve>(curve->keys()) : nullptr;
    return a;
}

float* UIAction::FArg(int i) {
    switch (i) {
        case 1: return &f_arg1;
        case 2: return &f_arg2;
        case 3: return &f_arg3;
        case 4: return &f_arg4;
        case 5: return &f_arg5;
        case 6: return &f_arg6;
        default: return nullptr;
    }
}

std::string* UIAction::SArg(int i) {
    switch (i) {
        case 11: return &s_arg11;
        case 12: return &s_arg12;
        case 13: return &s_arg13;
        case 14: return &s_arg14;
        default: return nullptr;
    }
}

// The const_cast only reuses the lookup; nothing is written through the pointer.
float UIAction::GetFArg(int i) const {
    if (const float* p = const_cast<UIAction*>(this)->FArg(i)) return *p;
    engine::Console::Error("getfarg err:" + std::to_string(i));
    return 0;
}

void UIAction::SetFArg(int i, float v) {
    if (float* p = FArg(i)) *p = v;
    else engine::Console::Error("setfarg err:" + std::to_string(i));
}

std::string UIAction::GetSArg(int i) const {
    if (const std::string* p = const_cast<UIAction*>(this)->SArg(i)) return *p;
    engine::Console::Error("getsarg err:" + std::to_string(i));
    return "err";
}

void UIAction::SetSArg(int i, const std::string& v) {
    if (std::string* p = SArg(i)) *p = v;
    else engine::Console::Error("setsarg err:" + std::to_string(i));
}

}  // namespace kz9
