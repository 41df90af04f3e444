#pragma once
// A scroll view: dragging (or the scroll wheel) moves the content rectangle inside the viewport
// along the allowed axes. Clamped and elastic movement keep the content covering the viewport (the
// elastic kind lets a drag overshoot and settles on release). Begin/drag/end are virtual so nested
// scroll views can pass drags on.
#include <boost/describe/enum.hpp>
#include <glm/vec2.hpp>

#include "engine/core/Component.h"
#include "engine/lua/Delegate.h"
#include "engine/gui/EventHandlers.h"
#include "engine/core/FieldTable.h"

namespace kz9::engine {

class RectTransform;

class ScrollRect : public Component,
                   public IInitializePotentialDragHandler, public IBeginDragHandler, public IDragHandler,
                   public IEndDragHandler, public IScrollHandler {
public:
    enum class MovementType { Unrestricted = 0, Elastic = 1, Clamped = 2 };

    std::string TypeName() const override { return "ScrollRect"; }
    bool IsBehaviour() const override { return false; }

    RectTransform* content = nullptr;
    RectTransform* viewport = nullptr;  // the object's own rectangle when null
    bool horizontal = true;
    bool vertical = true;
    MovementType movementType = MovementType::Elastic;
    float scrollSensitivity = 1.f;
    Delegate<void(glm::vec2)> onValueChanged;

    // 0..1 per axis: 0 shows the content's left/bottom edge, 1 its right/top edge.
    glm::vec2 normalizedPosition() const;
    void set_normalizedPosition(glm::vec2 p);
    bool dragging() const { return dragging_; }
    void StopMovement() {}

    void OnInitializePotentialDrag(PointerEventData&) override {}
    void OnBeginDrag(PointerEventData& e) override;
    void OnDrag(PointerEventData& e) override;
    void OnEndDrag(PointerEventData& e) override;
    void OnScroll(PointerEventData& e) override;

protected:
    RectTransform* viewRect() const;
    // Moves the content to `pos`, applying the movement rule; fires onValueChanged on a change.
    void SetContentAnchoredPosition(glm::vec2 pos, bool clamp);
    glm::vec2 ClampedOffset(glm::vec2 pos) const;

private:
    glm::vec2 LocalPoint(glm::vec2 screen) const;
    bool dragging_ = false;
    glm::vec2 pointerStart_{0};
    glm::vec2 contentStart_{0};
};

BOOST_DESCRIBE_ENUM(ScrollRect::MovementType, Unrestricted, Elastic, Clamped)
KZ9_FIELDS(ScrollRect, Component,
    Field("content", &ScrollRect::content),
    Field("viewport", &ScrollRect::viewport),
    Field("horizontal", &ScrollRect::horizontal),
    Field("vertical", &ScrollRect::vertical),
    Field("movementType", &ScrollRect::movementType),
    Field("scrollSensitivity", &ScrollRect::scrollSensitivity),
    Prop("normalizedPosition", &ScrollRect::normalizedPosition, &ScrollRect::set_normalizedPosition, kFieldNoTemplate | kFieldNoClone),
    Field("onValueChanged", &ScrollRect::onValueChanged, kFieldNoClone))

}  // namespace kz9::engine
