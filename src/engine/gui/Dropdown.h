#pragma once
// A dropdown: a list of options and the chosen index. Opening it builds "Dropdown List" under the
// dropdown from its template child: the template's item (the first toggle in it) stays as the
// inactive first child of its parent (the list's "Viewport/Content"), followed by one active copy per
// option. Choosing an option sets the value (firing onValueChanged) and closes the list.
#include <memory>
#include <string>
#include <vector>

#include "engine/lua/Delegate.h"
#include "engine/gui/Selectable.h"
#include "engine/core/FieldTable.h"

namespace kz9::engine {

class GameObject;
class Image;
class RectTransform;
class Sprite;
class Text;
class Toggle;

class Dropdown : public Selectable, public IPointerClickHandler, public ISubmitHandler, public ICancelHandler {
public:
    struct OptionData {
        std::string text;
        std::shared_ptr<Sprite> image;
    };

    std::string TypeName() const override { return "Dropdown"; }

    std::vector<OptionData> options;
    RectTransform* templateRect = nullptr;
    std::shared_ptr<Text> captionText;
    std::shared_ptr<Image> captionImage;
    std::shared_ptr<Text> itemText;    // inside the template's item
    std::shared_ptr<Image> itemImage;  // inside the template's item
    Delegate<void(int)> onValueChanged;

    int value() const { return value_; }
    void set_value(int v) { Set(v, true); }
    void SetValueWithoutNotify(int v) { Set(v, false); }
    void AddOptions(const std::vector<std::string>& texts);
    void ClearOptions();
    void RefreshShownValue();
    // After a template or the clone wrote the fields: the caption shows the value.
    void OnFieldsLoaded() { RefreshShownValue(); }

    virtual void Show();
    void Hide();
    bool IsExpanded() const;
    // The open list's root, or nullptr.
    std::shared_ptr<GameObject> list() const;

    void OnPointerClick(PointerEventData& e) override;
    void OnSubmit(BaseEventData&) override { Show(); }
    void OnCancel(BaseEventData&) override { Hide(); }

protected:
    // Called by the option toggles of the open list.
    virtual void OnSelectItem(Toggle& toggle);

private:
    void Set(int v, bool notify);
    int value_ = 0;
    std::weak_ptr<GameObject> list_;
};

KZ9_FIELDS(Dropdown::OptionData, void,
    Field("text", &Dropdown::OptionData::text),
    Field("image", &Dropdown::OptionData::image))
KZ9_FIELDS(Dropdown, Selectable,
    Field("options", &Dropdown::options),
    Field("template", &Dropdown::templateRect),
    Field("captionText", &Dropdown::captionText),
    Field("captionImage", &Dropdown::captionImage),
    Field("itemText", &Dropdown::itemText),
    Field("itemImage", &Dropdown::itemImage),
    Prop("value", &Dropdown::value, &Dropdown::set_value).Quiet(&Dropdown::SetValueWithoutNotify),
    Field("onValueChanged", &Dropdown::onValueChanged, kFieldNoClone),
    Prop("IsExpanded", &Dropdown::IsExpanded))

}  // namespace kz9::engine
