#pragma once
// Base of interactive controls: an interactable flag (also off under a non-interactable canvas
// group), a target graphic, and the pointer/selection state the controls build on.
#include <memory>

#include "engine/core/Component.h"
#include "engine/gui/EventHandlers.h"
#include "engine/core/FieldTable.h"

namespace kz9::engine {

class Graphic;

class Selectable : public Component,
                   public IPointerDownHandler, public IPointerUpHandler, public IPointerEnterHandler,
                   public IPointerExitHandler, public ISelectHandler, public IDeselectHandler {
public:
    enum class SelectionState { Normal = 0, Highlighted = 1, Pressed = 2, Selected = 3, Disabled = 4 };

    std::string TypeName() const override { return "Selectable"; }
    bool IsBehaviour() const override { return false; }

    bool interactable() const { return interactable_; }
    void set_interactable(bool on) { interactable_ = on; }
    // Interactable, active and enabled, and allowed by the canvas groups above.
    bool IsInteractable() const;
    std::shared_ptr<Graphic> targetGraphic;
    SelectionState currentSelectionState() const;

    void OnPointerDown(PointerEventData& e) override;
    void OnPointerUp(PointerEventData& e) override;
    void OnPointerEnter(PointerEventData& e) override;
    void OnPointerExit(PointerEventData& e) override;
    void OnSelect(BaseEventData& e) override;
    void OnDeselect(BaseEventData& e) override;
    void Select();

protected:
    bool isPointerDown_ = false;
    bool isPointerInside_ = false;
    bool hasSelection_ = false;

private:
    bool interactable_ = true;
};

KZ9_FIELDS(Selectable, Component,
    Prop("interactable", &Selectable::interactable, &Selectable::set_interactable),
    Field("targetGraphic", &Selectable::targetGraphic))

}  // namespace kz9::engine
