#pragma once
// A dropdown that keeps several options selected, as a bit mask (bit i = option i, options 0 to
// 31). Clicking an option flips its bit and keeps the list open; the value-changed listeners hear
// every click, also one on the current value. Scripts read and write the selection as text
// ("0_2_5_").
#include <string>

#include "engine/gui/Dropdown.h"

namespace kz9 {

class MultiFuncDropdown : public engine::Dropdown {
public:
    static constexpr int kMaxOptions = 32;

    std::string TypeName() const override { return "MultiFuncDropdown"; }

    int SelectIndexBitMark = 0;
    int toggleListNum = 0;  // option toggles in the open list; 0 before it was first opened

    void Show() override;
    // Points the open list's option toggles at the mask and at OnSelectItemEx.
    void SelectItemHandle();
    void OnSelectItemEx(engine::Toggle& toggle);
    // "1_3" selects options 1 and 3; parts that are not decimal numbers from 0 to 31 are ignored
    // with a warning. An empty text changes nothing.
    void SelectIndexList(const std::string& text);
    std::string GetSelectIndexList() const;

    bool IsSelected(int i) const;

protected:
    void OnSelectItem(engine::Toggle& toggle) override { OnSelectItemEx(toggle); }
};

KZ9_FIELDS(MultiFuncDropdown, engine::Dropdown,
    Field("SelectIndexBitMark", &MultiFuncDropdown::SelectIndexBitMark),
    Field("toggleListNum", &MultiFuncDropdown::toggleListNum, kFieldNoTemplate | kFieldNoClone))

}  // namespace kz9
