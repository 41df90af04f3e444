/*
 * Scrolls a content rectangle inside a view by drag, wheel or normalized position. The handlers
 * work out a wanted anchored position and pass it to SetContentAnchoredPosition, which holds
 * disabled axes, clamps on request and reports real changes. Bounds are measured in the view's
 * local space. A drag relies on the start points stored by OnBeginDrag, and OnDrag and OnEndDrag
 * do nothing without it.
 */
#include "engine/gui/ScrollRect.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/gui/RectTransform.h"

namespace kz9::engine {

namespace {
// The content's rectangle in the view's local space.
Rect ContentBounds(const RectTransform& view, const RectTransform& content) {
    auto corners = content.GetWorldCorners();
    // Inverted limits, so the first corner replaces both. Taking all four corners covers content
    // rotated against the view.
    glm::vec2 lo{1e30f}, hi{-1e30f};
    for (auto& c : corners) {
        glm::vec2 p = glm::vec2(view.InverseTransformPoint(c));
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
    }
    return {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
}
}  // namespace

RectTransform* ScrollRect::viewRect() const { return viewport ? viewport : RectOf(gameObject()); }

glm::vec2 ScrollRect::LocalPoint(glm::vec2 screen) const {
    auto* v = viewRect();
    return v ? glm::vec2(v->InverseTransformPoint({screen, 0})) : screen;
}

glm::vec2 ScrollRect::ClampedOffset(glm::vec2 pos) const {
    auto* v = viewRect();
    if (!content || !v) return pos;
    glm::vec2 old = content->anchoredPosition();
    // Moves the content to the wanted place just to measure it there; the old position must be
    // restored before returning, as the caller compares and applies the result.
    content->set_anchoredPosition(pos);
    Rect b = ContentBounds(*v, *content);
    Rect view = v->rect();
    glm::vec2 fix{0};
    for (int a = 0; a < 2; ++a) {
        float bMin = b.min()[a], bMax = b.max()[a], vMin = view.min()[a], vMax = view.max()[a];
        if (b.size()[a] <= view.size()[a]) {
            fix[a] = (a == 1) ? vMax - bMax : vMin - bMin;  // short content sits at the top / left
        } else if (bMin > vMin) {
            // Closes a gap at the low edge: content starting at 10 in a view starting at 0 gets
            // -10.
            fix[a] = vMin - bMin;
        } else if (bMax < vMax) {
            fix[a] = vMax - bMax;
        }
    }
    content->set_anchoredPosition(old);
    return pos + fix;
}

void ScrollRect::SetContentAnchoredPosition(glm::vec2 pos, bool clamp) {
    if (!content) return;
    glm::vec2 old = content->anchoredPosition();
    if (!horizontal) pos.x = old.x;
    if (!vertical) pos.y = old.y;
    if (clamp && movementType != MovementType::Unrestricted) pos = ClampedOffset(pos);
    // Stops listeners being called when nothing moved, such as when pushing against a limit.
    if (pos == old) return;
    content->set_anchoredPosition(pos);
    onValueChanged(normalizedPosition());
}

void ScrollRect::OnBeginDrag(PointerEventData& e) {
    if (e.button != PointerEventData::InputButton::Left || !isActiveAndEnabled() || !content) return;
    dragging_ = true;
    pointerStart_ = LocalPoint(e.pressPosition);  // the content follows the finger from where it went down
    contentStart_ = content->anchoredPosition();
}

void ScrollRect::OnDrag(PointerEventData& e) {
    if (!dragging_ || !content) return;
    // Measured from the drag's start, not the last event, so clamped steps do not build up an
    // error.
    glm::vec2 delta = LocalPoint(e.position) - pointerStart_;
    SetContentAnchoredPosition(contentStart_ + delta, movementType == MovementType::Clamped);
}

void ScrollRect::OnEndDrag(PointerEventData&) {
    if (!dragging_) return;
    dragging_ = false;
    // Elastic content may pass the limits while dragged and returns in a single step on release.
    if (content && movementType == MovementType::Elastic) SetContentAnchoredPosition(content->anchoredPosition(), true);
}

void ScrollRect::OnScroll(PointerEventData& e) {
    if (!content || !isActiveAndEnabled()) return;
    glm::vec2 d = e.scrollDelta;
    d.y *= -1;  // wheel up shows what is above
    // A one-axis view also takes the other wheel direction when it is stronger: scrollDelta (3, 1)
    // becomes (3, -1), then y = 3.
    if (vertical && !horizontal && std::abs(d.x) > std::abs(d.y)) d.y = d.x;
    if (horizontal && !vertical && std::abs(d.y) > std::abs(d.x)) d.x = d.y;
    SetContentAnchoredPosition(content->anchoredPosition() + d * scrollSensitivity, true);
}

glm::vec2 ScrollRect::normalizedPosition() const {
    auto* v = viewRect();
    if (!content || !v) return {0, 0};
    Rect b = ContentBounds(*v, *content);
    Rect view = v->rect();
    glm::vec2 out{0};
    for (int a = 0; a < 2; ++a) {
        float range = b.size()[a] - view.size()[a];
        // 0 is the left or bottom end, 1 the right or top. Content from -50 to 250 in a view from
        // 0 to 100 gives 50 / 200 = 0.25. Content that fits reports 0.
        out[a] = range <= 0 ? 0.f : (view.min()[a] - b.min()[a]) / range;
    }
    return out;
}

void ScrollRect::set_normalizedPosition(glm::vec2 p) {
    auto* v = viewRect();
    if (!content || !v) return;
    Rect b = ContentBounds(*v, *content);
    Rect view = v->rect();
    glm::vec2 pos = content->anchoredPosition();
    for (int a = 0; a < 2; ++a) {
        float range = b.size()[a] - view.size()[a];
        if (range <= 0) continue;
        // The inverse of normalizedPosition: 0.25 with range 200 wants the content's low edge at
        // -50.
        float want = view.min()[a] - p[a] * range;
        pos[a] += want - b.min()[a];
    }
    // Not clamped, so values outside 0 to 1 scroll past the ends.
    SetContentAnchoredPosition(pos, false);
}

}  // namespace kz9::engine
