/*
 * Tracks toggles through weak pointers, so the group does not keep them alive, and expired entries
 * are skipped or pruned. Toggle::Set calls NotifyToggleOn and AnyTogglesOn to apply the one-on
 * rule, while SetAllTogglesOff and EnsureValidState go back through the toggles' own setters.
 */
#include "engine/gui/ToggleGroup.h"

#include <algorithm>

#include "engine/gui/Toggle.h"

namespace kz9::engine {

void ToggleGroup::RegisterToggle(const std::shared_ptr<Toggle>& t) {
    for (auto& w : toggles_)
        if (w.lock() == t) return;
    toggles_.push_back(t);
}

void ToggleGroup::UnregisterToggle(const Toggle* t) {
    toggles_.erase(std::remove_if(toggles_.begin(), toggles_.end(),
                                  [&](const std::weak_ptr<Toggle>& w) {
                                      auto p = w.lock();
                                      return !p || p.get() == t;
                                  }),
                   toggles_.end());
}

void ToggleGroup::NotifyToggleOn(const Toggle& on, bool sendCallback) {
    for (auto& w : toggles_) {
        auto t = w.lock();
        if (!t || t.get() == &on || !t->isOn_) continue;
        // Written directly rather than through Set, so the group is not consulted again about its
        // own change.
        t->isOn_ = false;
        t->PlayEffect();
        if (sendCallback) t->onValueChanged(false);
    }
}

bool ToggleGroup::AnyTogglesOn() const {
    for (auto& w : toggles_)
        if (auto t = w.lock(); t && t->isOn()) return true;
    return false;
}

std::vector<std::shared_ptr<Toggle>> ToggleGroup::ActiveToggles() const {
    std::vector<std::shared_ptr<Toggle>> out;
    for (auto& w : toggles_)
        if (auto t = w.lock(); t && t->isOn()) out.push_back(t);
    return out;
}

void ToggleGroup::SetAllTogglesOff(bool sendCallback) {
    bool old = allowSwitchOff;
    // Without this, Set would turn the last toggle back on; the old value returns after the loop.
    allowSwitchOff = true;
    for (auto& w : toggles_)
        if (auto t = w.lock()) sendCallback ? t->set_isOn(false) : t->SetIsOnWithoutNotify(false);
    allowSwitchOff = old;
}

void ToggleGroup::EnsureValidState() {
    if (allowSwitchOff || AnyTogglesOn()) {
        auto on = ActiveToggles();
        // Index 0 is skipped: with three on, the first registered stays and the other two go off
        // without callbacks.
        for (std::size_t i = 1; i < on.size(); ++i) on[i]->SetIsOnWithoutNotify(false);
        return;
    }
    for (auto& w : toggles_)
        if (auto t = w.lock()) { t->set_isOn(true); return; }
}

}  // namespace kz9::engine
