#pragma once
// A slider: a value between minValue and maxValue (0 and 1 by default) shown by stretching the fill
// rectangle and moving the handle along the direction; pointer presses and drags in the handle's (or
// fill's) container set the value. Changing the value fires onValueChanged with the new value.
#include <boost/describe/enum.hpp>
#include "engine/lua/Delegate.h"
#include "engine/gui/Selectable.h"
#include "engine/core/FieldTable.h"

namespace kz9::engine {

class RectTransform;

class Slider : public Selectable, public IDragHandler, public IInitializePotentialDragHandler, public IMoveHandler {
public:
    enum class Direction { LeftToRight = 0, RightToLeft = 1, BottomToTop = 2, TopToBottom = 3 };

    std::string TypeName() const override { return "Slider"; }
    void OnEnable() override { UpdateVisuals(); }

    RectTransform* fillRect = nullptr;
    RectTransform* handleRect = nullptr;
    Direction direction = Direction::LeftToRight;
    Delegate<void(float)> onValueChanged;

    float minValue() const { return min_; }
    float maxValue() const { return max_; }
    void set_minValue(float v);
    void set_maxValue(float v);
    bool wholeNumbers() const { return whole_; }
    void set_wholeNumbers(bool on);
    float value() const { return value_; }
    void set_value(float v) { Set(v, true); }
    void SetValueWithoutNotify(float v) { Set(v, false); }
    float normalizedValue() const;
    void set_normalizedValue(float v);

    void OnPointerDown(PointerEventData& e) override;
    void OnDrag(PointerEventData& e) override;
    void OnInitializePotentialDrag(PointerEventData& e) override { e.useDragThreshold = false; }
    void OnMove(AxisEventData& e) override;
    void UpdateVisuals();
    // After a template or the clone wrote the fields (references included).
    void OnFieldsLoaded() { UpdateVisuals(); }

private:
    void Set(float v, bool notify);
    float ClampValue(float v) const;
    void UpdateDrag(const PointerEventData& e);
    int axis() const;
    bool reversed() const;

    float min_ = 0, max_ = 1, value_ = 0;
    bool whole_ = false;
};

BOOST_DESCRIBE_ENUM(Slider::Direction, LeftToRight, RightToLeft, BottomToTop, TopToBottom)
KZ9_FIELDS(Slider, Selectable,
    Field("fillRect", &Slider::fillRect),
    Field("handleRect", &Slider::handleRect),
    Field("direction", &Slider::direction),
    Prop("minValue", &Slider::minValue, &Slider::set_minValue),
    Prop("maxValue", &Slider::maxValue, &Slider::set_maxValue),
    Prop("wholeNumbers", &Slider::wholeNumbers, &Slider::set_wholeNumbers),
    Prop("value", &Slider::value, &Slider::set_value).Quiet(&Slider::SetValueWithoutNotify),
    Prop("normalizedValue", &Slider::normalizedValue, &Slider::set_normalizedValue, kFieldNoTemplate | kFieldNoClone),
    Field("onValueChanged", &Slider::onValueChanged, kFieldNoClone))

}  // namespace kz9::engine
