// The layout helpers and widgets, for scripts (global names as the scripts use them). Fields come
// from each class's field table.
#include "engine/lua/LuaExport.h"

#include "engine/core/GameObject.h"
#include "engine/gui/Image.h"
#include "engine/gui/Text.h"
#include "engine/gui/Toggle.h"
#include "ui/layout/AutoSizeGridLayoutGroup.h"
#include "ui/layout/ChildScrollRect.h"
#include "ui/layout/DefaultUI.h"
#include "ui/layout/MultiFuncDropdown.h"
#include "ui/layout/UIWorldPosAndSize.h"

namespace kz9 {

using engine::GameObject;

// The strings are the names scripts call, so renaming a C++ member must leave them as they are.
// IsSelected and kUiLayer are not exported.
KZ9_LUA_EXPORTS(UiLayout) {
    // AllLen is refreshed only by the vertical pass: a script that changes CellValueArray can call
    // SetCellsAlongAxis(1) and then read the new length. With an empty list it reads 0.
    x.Class<AutoSizeGridLayoutGroup>("AutoSizeGridLayoutGroup")
        .Base<engine::GridLayoutGroup>()
        .Fields()
        .Method("SetCellsAlongAxis", &AutoSizeGridLayoutGroup::SetCellsAlongAxis);
    // The field table holds just ParentScroll, which a script sets to link a view to the one
    // around it.
    x.Class<ChildScrollRect>("ChildScrollRect").Base<engine::ScrollRect>().Fields();
    // Writing the SelectIndexBitMark field changes the mask alone; SelectItemHandle then brings an
    // open list's toggles in line, while SelectIndexList does both. Calling OnSelectItemEx acts
    // like a click: it flips the option and tells the listeners.
    x.Class<MultiFuncDropdown>("MultiFuncDropdown")
        .Base<engine::Dropdown>()
        .Fields()
        .Method("Show", &MultiFuncDropdown::Show)
        .Method("SelectItemHandle", &MultiFuncDropdown::SelectItemHandle)
        .Method("OnSelectItemEx", &MultiFuncDropdown::OnSelectItemEx)
        .Method("SelectIndexList", &MultiFuncDropdown::SelectIndexList)
        .Method("GetSelectIndexList", &MultiFuncDropdown::GetSelectIndexList);
    // SetMatrix lets a script send the matrix at once, for example after assigning another
    // material, without waiting for a move or a mesh rebuild. The flag _isInitMatrix is exposed
    // read-only.
    x.Class<UIWorldPosAndSize>("UIWorldPosAndSize")
        .Base<engine::BaseMeshEffect>()
        .Fields()
        .Method("SetMatrix", &UIWorldPosAndSize::SetMatrix);
    // CreateText is overloaded, so its plain address would be ambiguous; the two lambdas each pick
    // one overload and share one script name.
    x.Class<DefaultUI>("DefaultUI")
        .Constant("defaultTextWidth", DefaultUI::defaultTextWidth)
        .Constant("defaultTextHeight", DefaultUI::defaultTextHeight)
        .Constant("defaultTextSize", DefaultUI::defaultTextSize)
        .Constant("defaultTextColor", DefaultUI::defaultTextColor)
        .Constant("kWidth", DefaultUI::kWidth)
        .Constant("kThickHeight", DefaultUI::kThickHeight)
        .Constant("kThinHeight", DefaultUI::kThinHeight)
        .Constant("s_ThickElementSize", DefaultUI::s_ThickElementSize)
        .Constant("s_ThinElementSize", DefaultUI::s_ThinElementSize)
        .Constant("s_ImageElementSize", DefaultUI::s_ImageElementSize)
        .Constant("s_DefaultSelectableColor", DefaultUI::s_DefaultSelectableColor)
        .Constant("s_PanelColor", DefaultUI::s_PanelColor)
        .Constant("TextDefaultFontSize", DefaultUI::TextDefaultFontSize)
        .StaticMethod("CreateUIElementRoot", &DefaultUI::CreateUIElementRoot)
        .StaticMethod("CreateText", [](int fontSize) { return DefaultUI::CreateText(fontSize); })
        .StaticMethod("CreateText", [](GameObject& parent, int fontSize) { return DefaultUI::CreateText(parent, fontSize); })
        .StaticMethod("SetDefaultTextValues", &DefaultUI::SetDefaultTextValues)
        .StaticMethod("SetTextTitleFont", &DefaultUI::SetTextTitleFont)
        .StaticMethod("SetTextSizeAndColor", &DefaultUI::SetTextSizeAndColor)
        .StaticMethod("SetTextStyle", &DefaultUI::SetTextStyle)
        .StaticMethod("CreateImage", &DefaultUI::CreateImage);
}

}  // namespace kz9
