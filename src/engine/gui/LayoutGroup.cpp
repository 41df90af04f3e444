/*
 * Runs the layout passes and supplies the alignment arithmetic for subclasses. Rebuild collects
 * the active children, runs the horizontal and then the vertical pass, and stores a signature of
 * the result. LateUpdate compares that signature with a fresh one and rebuilds on a difference,
 * while SetDirty queues a pass for changes the signature does not cover, such as padding.
 */
#include "engine/gui/LayoutGroup.h"

#include <algorithm>
#include <functional>

#include "engine/core/GameObject.h"
#include "engine/gui/RectTransform.h"

namespace kz9::engine {

RectTransform* LayoutGroup::rectTransform() const { return RectOf(gameObject()); }

void LayoutGroup::SetDirty() {
    if (!IsDestroyed()) CanvasUpdateRegistry::QueueLayout(std::static_pointer_cast<Component>(shared_from_this()));
}

std::size_t LayoutGroup::Signature() const {
    std::size_t h = 1469598103934665603ull;
    auto mix = [&](std::size_t v) { h = (h ^ v) * 1099511628211ull; };
    if (auto* rt = rectTransform()) {
        Rect r = rt->rect();
        mix(std::hash<float>{}(r.width));
        mix(std::hash<float>{}(r.height));
        // Inactive children are mixed in too, so switching one on or off changes the hash, as does
        // reordering. Child sizes and positions are left out, so placing the children does not
        // itself call for another pass.
        for (Transform* c : rt->children()) {
            mix(reinterpret_cast<std::size_t>(c));
            mix(c->gameObject().activeSelf());
        }
    }
    return h;
}

void LayoutGroup::LateUpdate() {
    std::size_t s = Signature();
    if (s != signature_) Rebuild();
}

void LayoutGroup::CollectChildren() {
    // Refilled on each pass; the list holds plain pointers and owns no child.
    rectChildren_.clear();
    auto* rt = rectTransform();
    if (!rt) return;
    for (Transform* c : rt->children())
        if (auto* r = dynamic_cast<RectTransform*>(c); r && c->gameObject().activeSelf()) rectChildren_.push_back(r);
}

void LayoutGroup::Rebuild() {
    CollectChildren();
    SetLayoutHorizontal();
    SetLayoutVertical();
    // Taken after the passes, so a change they make to the own size does not count as new next
    // frame.
    signature_ = Signature();
}

float LayoutGroup::GetAlignmentOnAxis(int axis) const {
    // Values run row by row, three to a row: 5 gives 5 % 3 = 2, so 1.0 across, and 5 / 3 = 1, so
    // 0.5 down.
    int a = static_cast<int>(childAlignment);
    return axis == 0 ? (a % 3) * 0.5f : (a / 3) * 0.5f;
}

float LayoutGroup::GetStartOffset(int axis, float requiredSpaceWithoutPadding) const {
    auto* rt = rectTransform();
    float required = requiredSpaceWithoutPadding + static_cast<float>(axis == 0 ? padding.horizontal() : padding.vertical());
    float available = rt ? rt->rect().size()[axis] : 0.f;
    // Width 400, paddings of 10 and a required 320 leave 60; centred, the start is 10 + 30 = 40. A
    // negative surplus moves centred content out past both sides.
    float surplus = available - required;
    return static_cast<float>(axis == 0 ? padding.left : padding.top) + surplus * GetAlignmentOnAxis(axis);
}

void LayoutGroup::SetChildAlongAxis(RectTransform* child, int axis, float pos, float size) const {
    if (!child) return;
    child->SetInsetAndSizeFromParentEdge(axis == 0 ? RectTransform::Edge::Left : RectTransform::Edge::Top, pos, size);
}

}  // namespace kz9::engine
