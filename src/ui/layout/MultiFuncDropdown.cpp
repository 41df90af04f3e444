/*
 * Keeps a multiple selection in a bit mask and mirrors it in the toggles of the open list. Opening
 * the list or setting the selection from text runs SelectItemHandle, which copies the mask to the
 * toggles and rewires them; a click goes the other way, flipping a bit and then notifying. Between
 * openings the mask alone holds the selection.
 */
#include "ui/layout/MultiFuncDropdown.h"

#include <charconv>
#include <string_view>

#include "engine/console/Console.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/gui/Toggle.h"

namespace kz9 {

namespace {
// Unsigned, so that option 31 can use the top bit without signed overflow.
unsigned Bit(int i) { return 1u << static_cast<unsigned>(i); }
}  // namespace

// Mask 5 selects options 0 and 2. The range check comes first because shifting by a negative count
// or by 32 and more is undefined.
bool MultiFuncDropdown::IsSelected(int i) const {
    return i >= 0 && i < kMaxOptions && (static_cast<unsigned>(SelectIndexBitMark) & Bit(i)) != 0;
}

void MultiFuncDropdown::Show() {
    Dropdown::Show();
    SelectItemHandle();
}

void MultiFuncDropdown::SelectItemHandle() {
    // Without an open list there is nothing to update; the mask is applied at the next Show.
    engine::Transform* content = transform().Find("Dropdown List/Viewport/Content");
    if (!content) return;
    std::vector<std::shared_ptr<engine::Toggle>> toggles;
    for (engine::Transform* c : content->children())
        if (c->gameObject().activeSelf())
            if (auto t = c->gameObject().GetComponent<engine::Toggle>()) toggles.push_back(t);
    toggleListNum = static_cast<int>(toggles.size());
    if (toggleListNum > kMaxOptions)
        engine::Console::Warning("MultiFuncDropdown " + name() + ": " + std::to_string(toggleListNum) + " options; only the first " +
                  std::to_string(kMaxOptions) + " can be selected");
    for (int i = 0; i < toggleListNum; ++i) {
        auto& t = toggles[static_cast<std::size_t>(i)];
        // Old listeners go first: left in place, repeated calls would add handlers, and two flips
        // per click would cancel out. The state is set silently so that showing the mask does not
        // change it.
        t->onValueChanged.Clear();
        t->SetIsOnWithoutNotify(IsSelected(i));
        // A raw pointer, since a shared one held by the toggle's own listener would keep the
        // toggle alive for good.
        engine::Toggle* raw = t.get();
        t->onValueChanged += engine::Delegate<void(bool)>([this, raw](bool) { OnSelectItemEx(*raw); });
    }
}

void MultiFuncDropdown::OnSelectItemEx(engine::Toggle& toggle) {
    // Sibling 3 is option 2. This must match the order in SelectItemHandle, where the i-th active
    // toggle shows bit i.
    int i = toggle.transform().GetSiblingIndex() - 1;  // the list's first child is the item template
    if (i < 0) return;
    if (i < kMaxOptions) SelectIndexBitMark = static_cast<int>(static_cast<unsigned>(SelectIndexBitMark) ^ Bit(i));
    else engine::Console::Warning("MultiFuncDropdown " + name() + ": option " + std::to_string(i) + " is beyond the mask");
    // A click on the current value leaves value() unchanged, so the listeners are called directly.
    if (i != value()) set_value(i);
    else onValueChanged(value());
}

void MultiFuncDropdown::SelectIndexList(const std::string& text) {
    // A lone "_" is not empty and has no parts, so it clears the selection. Listeners are not told
    // of a change made here.
    if (text.empty()) return;
    SelectIndexBitMark = 0;
    std::string_view rest = text;
    while (true) {
        auto cut = rest.find('_');
        std::string_view part = rest.substr(0, cut);
        if (!part.empty()) {
            int n = -1;
            auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), n);
            // The whole part must be digits: "3x" stops early, and "-0" would otherwise parse as
            // 0.
            bool decimal = ec == std::errc() && end == part.data() + part.size() && part.front() != '-' && part.front() != '+';
            if (decimal && n >= 0 && n < kMaxOptions) SelectIndexBitMark = static_cast<int>(static_cast<unsigned>(SelectIndexBitMark) | Bit(n));
            else engine::Console::Warning("MultiFuncDropdown " + name() + ": ignored \"" + std::string(part) + "\" in \"" + text +
                           "\" (options are numbered 0 to " + std::to_string(kMaxOptions - 1) + ")");
        }
        if (cut == std::string_view::npos) break;
        rest.remove_prefix(cut + 1);
    }
    SelectItemHandle();
}

std::string MultiFuncDropdown::GetSelectIndexList() const {
    // Before the first opening the options list gives the count. Mask 37 with six options yields
    // "0_2_5_"; bits past the count are left out.
    int count = toggleListNum > 0 ? toggleListNum : static_cast<int>(options.size());
    std::string out;
    for (int i = 0; i < count && i < kMaxOptions; ++i)
        if (IsSelected(i)) out += std::to_string(i) + "_";
    return out;
}

}  // namespace kz9
