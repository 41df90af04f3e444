/*
 * A requested change goes through Set, which lets the group react before the check mark is redrawn
 * and listeners are called. Registration with the group happens on enabling, or on a group change
 * while active.
 */
#include "engine/gui/Toggle.h"

#include "engine/gui/Graphic.h"
#include "engine/gui/ToggleGroup.h"

namespace kz9::engine {

void Toggle::OnFieldsLoaded() {
    if (graphic) graphic->set_enabled(isOn_);
}

void Toggle::OnEnable() {
    if (auto g = group()) g->RegisterToggle(std::static_pointer_cast<Toggle>(shared_from_this()));
    PlayEffect();
}

void Toggle::OnDisable() {
    if (auto g = group()) g->UnregisterToggle(this);
}

void Toggle::set_group(const std::shared_ptr<ToggleGroup>& g) {
    if (auto old = group()) old->UnregisterToggle(this);
    group_ = g;
    if (g && isActiveAndEnabled()) {
        g->RegisterToggle(std::static_pointer_cast<Toggle>(shared_from_this()));
        if (isOn_) g->NotifyToggleOn(*this);
    }
}

void Toggle::Set(bool on, bool notify) {
    if (on == isOn_) return;
    // Written before the group is asked, so AnyTogglesOn sees the new value: switching off the
    // last one on finds none and is undone.
    isOn_ = on;
    auto g = group();
    if (g && isActiveAndEnabled()) {
        if (isOn_) g->NotifyToggleOn(*this, notify);
        else if (!g->allowSwitchOff && !g->AnyTogglesOn()) isOn_ = true;  // the group keeps one on
    }
    PlayEffect();
    // A refused switch-off leaves isOn_ true while on is false, so no listener runs.
    if (notify && isOn_ == on) onValueChanged(isOn_);
}

void Toggle::PlayEffect() {
    if (graphic && !graphic->IsDestroyed()) graphic->set_enabled(isOn_);
}

void Toggle::InternalToggle() {
    if (IsInteractable()) set_isOn(!isOn_);
}

void Toggle::OnPointerClick(PointerEventData& e) {
    if (e.button == PointerEventData::InputButton::Left) InternalToggle();
}

}  // namespace kz9::engine
