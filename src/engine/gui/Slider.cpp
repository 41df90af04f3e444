/*
 * Turns pointer positions and move events into a value held between two limits, and mirrors that
 * value into the anchors of the fill and handle rectangles. Every change of the value goes through
 * Set, which clamps, drops no-ops, redraws and then notifies, so a listener sees visuals that
 * already match.
 */
#include "engine/gui/Slider.h"

#include <algorithm>
#include <cmath>

#include "engine/gui/RectTransform.h"

namespace kz9::engine {

int Slider::axis() const { return direction == Direction::LeftToRight || direction == Direction::RightToLeft ? 0 : 1; }
bool Slider::reversed() const { return direction == Direction::RightToLeft || direction == Direction::TopToBottom; }

float Slider::ClampValue(float v) const {
    // The limits may be given in either order; std::clamp needs the low one first, hence the min
    // and max.
    v = std::clamp(v, std::min(min_, max_), std::max(min_, max_));
    if (whole_) v = std::round(v);
    return v;
}

// Set returns early when the clamped value stays the same, yet the handle may still have to move:
// value 5 goes from 0.5 to 0.25 when the maximum rises from 10 to 20. So the visuals are refreshed
// here as well.
void Slider::set_minValue(float v) { min_ = v; Set(value_, true); UpdateVisuals(); }
void Slider::set_maxValue(float v) { max_ = v; Set(value_, true); UpdateVisuals(); }
void Slider::set_wholeNumbers(bool on) { whole_ = on; Set(value_, true); UpdateVisuals(); }

float Slider::normalizedValue() const {
    if (std::fabs(max_ - min_) < 1e-6f) return 0.f;
    return std::clamp((value_ - min_) / (max_ - min_), 0.f, 1.f);
}

void Slider::set_normalizedValue(float v) { set_value(min_ + (max_ - min_) * std::clamp(v, 0.f, 1.f)); }

void Slider::Set(float v, bool notify) {
    float nv = ClampValue(v);
    if (nv == value_) return;
    value_ = nv;
    UpdateVisuals();
    if (notify) onValueChanged(value_);
}

void Slider::UpdateVisuals() {
    const int a = axis();
    const float n = normalizedValue();
    if (fillRect) {
        // With n = 0.25 the fill covers 0 to 0.25 of the axis, or 0.75 to 1 when reversed.
        glm::vec2 aMin{0, 0}, aMax{1, 1};
        if (reversed()) aMin[a] = 1 - n;
        else aMax[a] = n;
        fillRect->set_anchorMin(aMin);
        fillRect->set_anchorMax(aMax);
    }
    if (handleRect) {
        glm::vec2 aMin{0, 0}, aMax{1, 1};
        aMin[a] = aMax[a] = reversed() ? 1 - n : n;
        handleRect->set_anchorMin(aMin);
        handleRect->set_anchorMax(aMax);
    }
}

void Slider::UpdateDrag(const PointerEventData& e) {
    RectTransform* container = nullptr;
    if (handleRect) container = dynamic_cast<RectTransform*>(handleRect->parent());
    if (!container && fillRect) container = dynamic_cast<RectTransform*>(fillRect->parent());
    if (!container) return;
    Rect r = container->rect();
    const int a = axis();
    if (r.size()[a] <= 0) return;
    glm::vec3 local = container->InverseTransformPoint({e.position, 0});
    // A container from -100 to 100 with the pointer at -50 gives t = 50 / 200 = 0.25, or 0.75 when
    // reversed.
    float t = std::clamp((local[a] - r.min()[a]) / r.size()[a], 0.f, 1.f);
    set_normalizedValue(reversed() ? 1 - t : t);
}

void Slider::OnPointerDown(PointerEventData& e) {
    Selectable::OnPointerDown(e);
    if (!IsInteractable() || e.button != PointerEventData::InputButton::Left) return;
    UpdateDrag(e);
}

void Slider::OnDrag(PointerEventData& e) {
    if (!IsInteractable() || e.button != PointerEventData::InputButton::Left) return;
    UpdateDrag(e);
}

void Slider::OnMove(AxisEventData& e) {
    if (!IsInteractable()) return;
    float step = whole_ ? 1.f : (max_ - min_) * 0.1f;
    int sign = 0;
    if (axis() == 0 && e.moveDir == MoveDirection::Left) sign = -1;
    if (axis() == 0 && e.moveDir == MoveDirection::Right) sign = 1;
    if (axis() == 1 && e.moveDir == MoveDirection::Down) sign = -1;
    if (axis() == 1 && e.moveDir == MoveDirection::Up) sign = 1;
    if (reversed()) sign = -sign;
    if (sign) set_value(value_ + sign * step);
}

}  // namespace kz9::engine
