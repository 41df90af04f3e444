#pragma once
// A button: its click event fires on a pointer click (left button) or a submit while interactable.
#include "engine/lua/Delegate.h"
#include "engine/gui/Selectable.h"
#include "engine/core/FieldTable.h"

namespace kz9::engine {

class Button : public Selectable, public IPointerClickHandler, public ISubmitHandler {
public:
    std::string TypeName() const override { return "Button"; }
    Delegate<void()> onClick;

    void OnPointerClick(PointerEventData& e) override {
        if (e.button == PointerEventData::InputButton::Left) Press();
    }
    void OnSubmit(BaseEventData&) override { Press(); }
    void Press() {
        if (IsInteractable()) onClick();
    }
};

KZ9_FIELDS(Button, Selectable, Field("onClick", &Button::onClick, kFieldNoClone))

}  // namespace kz9::engine
