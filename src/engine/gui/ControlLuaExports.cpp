// The UI controls for scripts: Engine.UI.Selectable, Button, Slider, Toggle, ToggleGroup, Dropdown,
// InputField and ScrollRect. Fields come from each class's field table.
#include "engine/lua/LuaExport.h"

#include "engine/core/GameObject.h"
#include "engine/graphics/Sprite.h"
#include "engine/gui/Button.h"
#include "engine/gui/Dropdown.h"
#include "engine/gui/Canvas.h"
#include "engine/gui/CanvasRenderer.h"
#include "engine/gui/Image.h"
#include "engine/gui/InputField.h"
#include "engine/gui/RectTransform.h"
#include "engine/gui/ScrollRect.h"
#include "engine/gui/Slider.h"
#include "engine/gui/Text.h"
#include "engine/gui/Toggle.h"
#include "engine/gui/ToggleGroup.h"

namespace kz9::engine {

// Selectable is registered ahead of the controls that name it as their base. Member pointers
// expose methods as they are, and lambdas adapt the ones that need another signature.
KZ9_LUA_EXPORTS(GuiControls) {
    x.Class<Selectable>("Engine.UI.Selectable")
        .Base<Component>()
        .Fields()
        .Method("IsInteractable", &Selectable::IsInteractable)
        .Method("Select", &Selectable::Select);
    // Adds no methods of its own; what scripts get beyond Selectable comes from the field table.
    x.Class<Button>("Engine.UI.Button").Base<Selectable>().Fields();
    x.Class<Slider>("Engine.UI.Slider")
        .Base<Selectable>()
        .Fields()
        .Method("SetValueWithoutNotify", &Slider::SetValueWithoutNotify);
    x.Class<Toggle>("Engine.UI.Toggle")
        .Base<Selectable>()
        .Fields()
        .Method("SetIsOnWithoutNotify", &Toggle::SetIsOnWithoutNotify);
    // SetAllTogglesOff goes through a lambda so that scripts call it without arguments; a member
    // pointer would not carry default arguments.
    x.Class<ToggleGroup>("Engine.UI.ToggleGroup")
        .Base<Component>()
        .Fields()
        .Method("AnyTogglesOn", &ToggleGroup::AnyTogglesOn)
        .Method("ActiveToggles", &ToggleGroup::ActiveToggles)
        .Method("SetAllTogglesOff", [](ToggleGroup& g) { g.SetAllTogglesOff(); });
    // Plain data without a component base. The factory takes the text and leaves the image null,
    // and a dropdown showing such an option disables its caption image.
    x.Class<Dropdown::OptionData>("Engine.UI.Dropdown.OptionData")
        .Factory([](const std::string& text) { return Dropdown::OptionData{text, nullptr}; })
        .Fields();
    // Assigning value from a script runs set_value, which fires onValueChanged if the index
    // changes; SetValueWithoutNotify makes the same change silently.
    x.Class<Dropdown>("Engine.UI.Dropdown")
        .Base<Selectable>()
        .Fields()
        .Method("SetValueWithoutNotify", &Dropdown::SetValueWithoutNotify)
        .Method("AddOptions", &Dropdown::AddOptions)
        .Method("ClearOptions", &Dropdown::ClearOptions)
        .Method("RefreshShownValue", &Dropdown::RefreshShownValue)
        .Method("Show", &Dropdown::Show)
        .Method("Hide", &Dropdown::Hide);
    x.Class<InputField>("Engine.UI.InputField")
        .Base<Selectable>()
        .Fields()
        .Method("SetTextWithoutNotify", &InputField::SetTextWithoutNotify)
        .Method("ActivateInputField", &InputField::ActivateInputField)
        .Method("DeactivateInputField", &InputField::DeactivateInputField)
        .Method("AppendText", &InputField::AppendText);
    // Based on Component, not Selectable, so IsInteractable and Select are not offered here.
    x.Class<ScrollRect>("Engine.UI.ScrollRect").Base<Component>().Fields();
}

}  // namespace kz9::engine
