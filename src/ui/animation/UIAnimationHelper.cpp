/*
 * Plays one timeline at a time, the one _play_order points to, with -1 meaning idle. Starting goes
 * through Play, which notes the clock and lets CheckAllBegin set the start states; UpdateImpl then
 * derives the elapsed time on each update and hands it to every bound step through ActionUpdate. A
 * step's last_exec_time carries its progress between calls: -1 is not begun, a value up to
 * last_time is running, and a larger one is ended. CheckAllBegin must therefore run before a
 * timeline is updated, or marks from an earlier run would make ended steps stay still.
 */
#include "ui/animation/UIAnimationHelper.h"

#include <algorithm>

#include <glm/vec3.hpp>

#include "engine/console/Console.h"
#include "engine/core/GameObject.h"
#include "engine/core/Player.h"
#include "engine/gui/CanvasGroup.h"
#include "engine/gui/Graphic.h"
#include "engine/gui/RectTransform.h"
#include "ui/animation/ScriptCallback.h"

namespace kz9 {

namespace {

// Steps act on objects that may have been destroyed since the timeline was authored.
engine::GameObject* Bound(const UIAction& a) { return engine::IsNil(a.bind_obj) ? nullptr : a.bind_obj.get(); }

// Kinds 0, 1 and 6 read their six numbers as two vectors; the fades, 3 and 4, use only f_arg1 and
// f_arg2 as start and end alpha.
glm::vec3 From(const UIAction& a) { return {a.f_arg1, a.f_arg2, a.f_arg3}; }
glm::vec3 To(const UIAction& a) { return {a.f_arg4, a.f_arg5, a.f_arg6}; }

// Sets the step's property to start + (end - start) * p; p = 0 and p = 1 give the start and end
// values, anything else comes from the step's curve (no clamping).
void Apply(const UIAction& a, engine::GameObject& go, float p) {
    switch (a.action_type) {
        case 0:
            if (auto* r = engine::RectOf(go)) r->set_anchoredPosition3D(From(a) + (To(a) - From(a)) * p);
            break;
        case 1: go.transform().set_localScale(From(a) + (To(a) - From(a)) * p); break;
        case 3:
            if (auto g = go.GetComponent<engine::Graphic>()) {
                auto c = g->color();
                // Only alpha changes; red, green and blue are kept as read. From 0.2 to 1 at p =
                // 0.5 gives 0.6.
                c.a = a.f_arg1 + (a.f_arg2 - a.f_arg1) * p;
                g->set_color(c);
            }
            break;
        case 4:
            if (auto cg = go.GetComponent<engine::CanvasGroup>()) cg->alpha = a.f_arg1 + (a.f_arg2 - a.f_arg1) * p;
            break;
        case 6: go.transform().set_localEulerAngles(From(a) + (To(a) - From(a)) * p); break;
        default: break;  // 2 switches only at its ends; 5, 7 and unknown kinds change nothing
    }
}

}  // namespace

// Without a player the clock stands at 0.
double UIAnimationHelper::Now() const {
    auto* p = engine::Player::CurrentOrNull();
    return p ? p->RealtimeNow() : 0.0;
}

// The list is public and can shrink during playback, so the index is checked on each use. An empty
// slot gives null as well.
UIAnimationInfo* UIAnimationHelper::Playing() const {
    if (_play_order < 0 || _play_order >= static_cast<int>(playable_list.size())) return nullptr;
    return playable_list[static_cast<std::size_t>(_play_order)].get();
}

int UIAnimationHelper::GetPlayOrder(const std::string& info_name) const {
    // With duplicate names the first one wins.
    for (std::size_t i = 0; i < playable_list.size(); ++i)
        if (playable_list[i] && playable_list[i]->name == info_name) return static_cast<int>(i);
    return -1;
}

void UIAnimationHelper::StartPlay(Callback callback) {
    // The running timeline is brought to its end state first, so its objects are not left halfway.
    // Its callback is dropped, not called.
    if (IsPlaying()) StopToEnd();
    if (playable_list.empty() || !playable_list.front()) {
        engine::Console::Error("ui_animation no any action");
        // The callback runs even though nothing plays, so a script waiting for the end still
        // continues.
        CallScript(callback);
        return;
    }
    Play(0, std::move(callback));
}

void UIAnimationHelper::StartPlayWithName(const std::string& info_name, Callback callback) {
    if (IsPlaying()) StopToEnd();
    int order = GetPlayOrder(info_name);
    if (order < 0) {
        engine::Console::Error(playable_list.empty() ? "ui_animation no any action" : "ui_animation no action: " + info_name);
        CallScript(callback);
        return;
    }
    Play(order, std::move(callback));
}

// Expects an index whose slot is not null; both callers check this first.
void UIAnimationHelper::Play(int order, Callback callback) {
    _callback = std::move(callback);
    _play_order = order;
    _play_timer = 0;
    _start_timer = Now();
    CheckAllBegin(*playable_list[static_cast<std::size_t>(order)]);
}

void UIAnimationHelper::ResetToIdle() {
    _play_order = -1;
    _play_timer = 0;
    _start_timer = 0;
    _callback = nullptr;
}

void UIAnimationHelper::StopPlay() { ResetToIdle(); }

void UIAnimationHelper::StopToEnd() {
    if (auto* info = Playing()) CheckAllEnd(*info);
    ResetToIdle();
}

void UIAnimationHelper::PlayToTime(const std::string& info_name, float time) {
    if (IsPlaying()) ResetToIdle();
    int order = GetPlayOrder(info_name);
    if (order < 0) return;
    // A shared copy keeps the timeline alive while its steps change objects.
    auto info = playable_list[static_cast<std::size_t>(order)];
    CheckAllBegin(*info);
    // Seeking past the end stops at it: 3 in a timeline of 2 gives 2. A negative time leaves steps
    // that start at 0 or later in what CheckAllBegin set.
    double t = std::min(static_cast<double>(info->last_time), static_cast<double>(time));
    for (auto& a : info->action_list)
        if (a && Bound(*a)) ActionUpdate(*a, t);
}

void UIAnimationHelper::AddPlayable() {
    auto info = std::make_shared<UIAnimationInfo>();
    info->InitDefault();
    playable_list.push_back(std::move(info));
}

void UIAnimationHelper::CopyPlayable(int order) {
    if (order < 0 || order >= static_cast<int>(playable_list.size()) || !playable_list[static_cast<std::size_t>(order)]) return;
    playable_list.push_back(playable_list[static_cast<std::size_t>(order)]->Clone());
}

int UIAnimationHelper::RemovePlayable(int order) {
    int n = static_cast<int>(playable_list.size());
    if (n == 0) return 0;
    if (order < 0 || order >= n) return n - 1;
    // Removing the playing timeline stops it without end states or callback. Removing an earlier
    // one shifts the index: while 2 plays, removing 0 makes it 1.
    if (order == _play_order) ResetToIdle();
    else if (order < _play_order) --_play_order;
    playable_list.erase(playable_list.begin() + order);
    return static_cast<int>(playable_list.size()) - 1;
}

void UIAnimationHelper::CheckAllBegin(UIAnimationInfo& info) {
    init_check_set.clear();
    for (auto& a : info.action_list) {
        engine::GameObject* go = a ? Bound(*a) : nullptr;
        if (!go) continue;
        // Object and kind together identify the property being driven. If one object fades 0 to 1
        // and later 1 to 0, only the first step may set its start value now; the second would make
        // the object visible at once.
        std::string key = std::to_string(go->instanceId()) + "_" + std::to_string(a->action_type);
        if (init_check_set.insert(key).second) {
            // Set before ActionBegin, which puts kinds 5 and 7 back to -1.
            a->last_exec_time = 0;
            ActionBegin(*a, true);
        } else {
            a->last_exec_time = -1;  // starts from its own start state once its window is reached
        }
    }
}

void UIAnimationHelper::CheckAllEnd(UIAnimationInfo& info) {
    for (auto& a : info.action_list)
        if (a && Bound(*a)) ActionEnd(*a);
}

void UIAnimationHelper::ActionBegin(UIAction& a, bool is_init) {
    engine::GameObject* go = Bound(a);
    if (a.action_type == 5 || a.action_type == 7) {
        if (is_init) a.last_exec_time = -1;
        return;
    }
    if (!go) return;
    if (a.action_type == 2) go->SetActive(a.f_arg1 > 0);
    else Apply(a, *go, 0.f);
}

void UIAnimationHelper::ActionEnd(UIAction& a) {
    if (a.last_exec_time > a.last_time) return;  // already in its end state
    // Just past the length, so the check above stops repeats: a length of 0.5 gives 0.6. The end
    // state is thus applied once per run.
    a.last_exec_time = a.last_time + 0.1f;
    engine::GameObject* go = Bound(a);
    if (!go) return;
    if (a.action_type == 2) go->SetActive(a.f_arg2 > 0);
    else Apply(a, *go, 1.f);
}

// For a step with start 1 and length 0.5, time 0.9 does nothing, 1.2 runs it at 0.2 and 1.5 ends
// it. A step of length 0 goes straight to its end.
void UIAnimationHelper::ActionUpdate(UIAction& a, double time) {
    double t = time - a.start_time;
    if (t < 0) return;
    if (t < a.last_time) ActionExecToTime(a, t);
    else ActionEnd(a);
}

void UIAnimationHelper::ActionExecToTime(UIAction& a, double delta_time) {
    // Guards the division below when a script calls this directly; ActionUpdate sends such steps
    // to ActionEnd.
    if (a.last_time == 0) return;
    // A step held back by CheckAllBegin takes its start state here. For kind 2 this is the only
    // place that happens, as Apply is skipped for it below.
    if (a.last_exec_time == -1) ActionBegin(a, false);
    a.last_exec_time = static_cast<float>(delta_time);
    float p = static_cast<float>(delta_time / a.last_time);
    // The curve is read at the fraction of the step, not at seconds: 0.25 into a length of 0.5
    // reads it at 0.5.
    if (a.curve && a.curve->length() > 0) p = a.curve->Evaluate(p);
    engine::GameObject* go = Bound(a);
    if (go && a.action_type != 2) Apply(a, *go, p);
}

void UIAnimationHelper::UpdateImpl() {
    auto* info = Playing();
    if (!info) {
        if (_play_order >= 0) ResetToIdle();  // the timeline was removed while it played
        return;
    }
    _play_timer = Now() - _start_timer;
    if (_play_timer > info->last_time) {
        // A long frame can jump over whole step windows, so every step not yet ended gets its end
        // state here.
        CheckAllEnd(*info);
        // Moved out first because ResetToIdle clears it. The reset comes before the call, or it
        // would wipe a timeline the callback starts.
        Callback cb = std::move(_callback);
        ResetToIdle();
        CallScript(cb);  // may start another timeline
        return;
    }
    // A copy: steps change objects, whose own callbacks may edit the list.
    auto steps = info->action_list;
    for (auto& a : steps)
        if (a && Bound(*a)) ActionUpdate(*a, _play_timer);
}

}  // namespace kz9
