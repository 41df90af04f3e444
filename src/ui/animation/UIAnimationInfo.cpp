/*
 * Edits a timeline's list of steps for authoring scripts and copies whole timelines. The int
 * results are indexes the caller can go on working with, and list order matters because the player
 * runs steps from front to back.
 */
#include "ui/animation/UIAnimationInfo.h"

#include <utility>

namespace kz9 {

void UIAnimationInfo::InitDefault() {
    name = "default";
    last_time = 10;
    action_list.clear();
}

std::shared_ptr<UIAnimationInfo> UIAnimationInfo::Clone() const {
    auto c = std::make_shared<UIAnimationInfo>();
    c->name = name + "_clone";
    c->last_time = last_time;
    // An empty slot stays empty, so step indexes are the same in the clone.
    for (const auto& a : action_list) c->action_list.push_back(a ? a->Clone() : nullptr);
    return c;
}

int UIAnimationInfo::AddAction(int action_type) {
    auto a = std::make_shared<UIAction>();
    a->Init(action_type);
    action_list.push_back(std::move(a));
    return static_cast<int>(action_list.size()) - 1;
}

// Orders come from authoring scripts: one out of range changes nothing.
int UIAnimationInfo::UpAction(int order) {
    int n = static_cast<int>(action_list.size());
    // The first step cannot move up. Of three steps, moving 2 up returns 1.
    if (order <= 0 || order >= n) return 0;
    std::swap(action_list[static_cast<std::size_t>(order)], action_list[static_cast<std::size_t>(order - 1)]);
    return order - 1;
}

int UIAnimationInfo::DownAction(int order) {
    int n = static_cast<int>(action_list.size());
    if (order < 0 || order >= n - 1) return 0;
    std::swap(action_list[static_cast<std::size_t>(order)], action_list[static_cast<std::size_t>(order + 1)]);
    return order + 1;
}

int UIAnimationInfo::RemoveAction(int order) {
    int n = static_cast<int>(action_list.size());
    if (n == 0) return 0;
    if (order >= 0 && order < n) action_list.erase(action_list.begin() + order);
    // The result is the last valid index while steps remain: removing one of three gives 1.
    return static_cast<int>(action_list.size()) - 1;
}

}  // namespace kz9
