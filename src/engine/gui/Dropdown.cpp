/*
 * Keeps the chosen index within the options and runs the popup list. Show clones the template,
 * adds a row per option and hooks the row's toggle to OnSelectItem, which turns the row's sibling
 * position back into an index, sets the value and calls Hide. The list is held weakly, so
 * IsExpanded turns false once it is gone.
 */
#include "engine/gui/Dropdown.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/gui/Image.h"
#include "engine/gui/RectTransform.h"
#include "engine/gui/Text.h"
#include "engine/gui/Toggle.h"
#include "engine/gui/UiClone.h"

namespace kz9::engine {

// With 3 options, 7 becomes 2 and -1 becomes 0. An unchanged index returns early, without an event
// or a caption refresh.
void Dropdown::Set(int v, bool notify) {
    int count = static_cast<int>(options.size());
    v = count == 0 ? 0 : std::clamp(v, 0, count - 1);
    if (v == value_) return;
    value_ = v;
    RefreshShownValue();
    if (notify) onValueChanged(value_);
}

void Dropdown::AddOptions(const std::vector<std::string>& texts) {
    for (auto& t : texts) options.push_back({t, nullptr});
    RefreshShownValue();
}

// Writes the index directly, so onValueChanged does not fire.
void Dropdown::ClearOptions() {
    options.clear();
    value_ = 0;
    RefreshShownValue();
}

void Dropdown::RefreshShownValue() {
    const OptionData* o = value_ >= 0 && value_ < static_cast<int>(options.size()) ? &options[value_] : nullptr;
    if (captionText) captionText->set_text(o ? o->text : "");
    if (captionImage) {
        captionImage->set_sprite(o ? o->image : nullptr);
        captionImage->set_enabled(o && o->image);
    }
}

std::shared_ptr<GameObject> Dropdown::list() const {
    auto l = list_.lock();
    return IsNil(l) ? nullptr : l;
}

bool Dropdown::IsExpanded() const { return list() != nullptr; }

void Dropdown::OnPointerClick(PointerEventData& e) {
    if (e.button == PointerEventData::InputButton::Left) Show();
}

void Dropdown::Show() {
    if (IsExpanded() || !IsInteractable() || !templateRect) return;
    auto me = gameObject().shared_from_this();
    auto listGo = CloneUiTree(templateRect->gameObject(), me);
    listGo->set_name("Dropdown List");
    listGo->SetActive(true);
    list_ = listGo;
    auto item = listGo->GetComponentInChildren<Toggle>(true);
    if (!item) return;  // a template without an item shows an empty list
    auto& itemGo = item->gameObject();
    auto content = itemGo.transform().parent() ? itemGo.transform().parent()->gameObject().shared_from_this() : listGo;
    itemGo.SetActive(false);
    auto* itemRect = RectOf(itemGo);
    float itemHeight = itemRect ? itemRect->rect().height : 0.f;
    for (std::size_t i = 0; i < options.size(); ++i) {
        auto copy = CloneUiTree(itemGo, content);
        copy->set_name("Item " + std::to_string(i) + ": " + options[i].text);
        copy->SetActive(true);
        if (auto* r = RectOf(*copy); r && itemRect)
            r->set_anchoredPosition(itemRect->anchoredPosition() - glm::vec2(0, itemHeight * static_cast<float>(i)));
        if (auto t = copy->GetComponentInChildren<Text>(true)) t->set_text(options[i].text);
        // itemImage serves as a switch here; the image changed is the one found in the copy,
        // unless that sits on the row itself.
        if (itemImage)
            if (auto img = copy->GetComponentInChildren<Image>(true); img && img != copy->GetComponent<Image>()) {
                img->set_sprite(options[i].image);
                img->set_enabled(options[i].image != nullptr);
            }
        auto toggle = copy->GetComponent<Toggle>();
        toggle->SetIsOnWithoutNotify(static_cast<int>(i) == value_);
        Toggle* raw = toggle.get();
        // Captures a raw pointer because a shared one, stored in the toggle's own handler, would
        // keep the toggle alive forever.
        toggle->onValueChanged += Delegate<void(bool)>([this, raw](bool) { OnSelectItem(*raw); });
    }
    // Five options of height 20 make the content 100 high.
    if (auto* c = RectOf(*content))
        c->set_sizeDelta({c->sizeDelta().x, itemHeight * static_cast<float>(options.size())});
}

void Dropdown::OnSelectItem(Toggle& toggle) {
    // Clicking the chosen row switches its toggle off, so it is put back on quietly, without
    // running this handler again.
    if (!toggle.isOn()) toggle.SetIsOnWithoutNotify(true);
    int index = toggle.transform().GetSiblingIndex() - 1;  // the first child is the item template
    if (index >= 0) set_value(index);
    Hide();
}

void Dropdown::Hide() {
    auto l = list();
    if (!l) return;
    l->SetActive(false);
    kz9::engine::Destroy(l);
    // Forgotten at once, so Show can open a new list whenever the old one is actually destroyed.
    list_.reset();
}

}  // namespace kz9::engine
