#pragma once
// A toggle: an on/off state shown by its graphic (the check mark), flipped by a click or submit; in a
// toggle group, turning one on turns the others off.
#include <memory>

#include "engine/lua/Delegate.h"
#include "engine/gui/Selectable.h"

namespace kz9::engine {

class ToggleGroup;

class Toggle : public Selectable, public IPointerClickHandler, public ISubmitHandler {
public:
    std::string TypeName() const override { return "Toggle"; }
    void OnEnable() override;
    void OnDisable() override;

    std::shared_ptr<Graphic> graphic;
    Delegate<void(bool)> onValueChanged;

    bool isOn() const { return isOn_; }
    void set_isOn(bool on) { Set(on, true); }
    void SetIsOnWithoutNotify(bool on) { Set(on, false); }
    std::shared_ptr<ToggleGroup> group() const { return group_.lock(); }
    void set_group(const std::shared_ptr<ToggleGroup>& g);

    void OnPointerClick(PointerEventData& e) override;
    void OnSubmit(BaseEventData&) override { InternalToggle(); }

private:
    friend class ToggleGroup;
    void Set(bool on, bool notify);
    void InternalToggle();
    void PlayEffect();
    bool isOn_ = false;
    std::weak_ptr<ToggleGroup> group_;
};

}  // namespace kz9::engine
