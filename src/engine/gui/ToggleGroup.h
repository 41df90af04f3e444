#pragma once
// Keeps at most one of its toggles on (exactly one unless switching all off is allowed).
#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/FieldTable.h"

namespace kz9::engine {

class Toggle;

class ToggleGroup : public Component {
public:
    std::string TypeName() const override { return "ToggleGroup"; }
    bool IsBehaviour() const override { return false; }

    bool allowSwitchOff = false;

    void RegisterToggle(const std::shared_ptr<Toggle>& t);
    void UnregisterToggle(const Toggle* t);
    // Turns every other toggle of the group off; each notifies its own listeners when asked.
    void NotifyToggleOn(const Toggle& t, bool sendCallback = true);
    bool AnyTogglesOn() const;
    std::vector<std::shared_ptr<Toggle>> ActiveToggles() const;
    void SetAllTogglesOff(bool sendCallback = true);
    void EnsureValidState();

private:
    std::vector<std::weak_ptr<Toggle>> toggles_;
};

KZ9_FIELDS(ToggleGroup, Component, Field("allowSwitchOff", &ToggleGroup::allowSwitchOff))

}  // namespace kz9::engine
