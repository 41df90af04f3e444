#pragma once
// A toggle: an on/off state shown by its graphic (the check mark), flipped by a click or submit; in a
// toggle group, turning one on turns the others off.
#include <memory>

#include "engine/lua/Delegate.h"
#include "engine/gui/Selectable.h"
#include "engine/core/FieldTable.h"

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
    // After a template or the clone wrote the fields: the check mark shows the state.
    void OnFieldsLoaded();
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

KZ9_FIELDS(Toggle, Selectable,
    Prop("isOn", &Toggle::isOn, &Toggle::set_isOn).Quiet(&Toggle::SetIsOnWithoutNotify),
    Prop("group", &Toggle::group, &Toggle::set_group),
    Field("graphic", &Toggle::graphic),
    Field("onValueChanged", &Toggle::onValueChanged, kFieldNoClone))

}  // namespace kz9::engine
