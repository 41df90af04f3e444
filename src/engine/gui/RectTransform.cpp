/*
 * Converts between the stored local position and the layout values derived from it. Sizes are
 * computed on demand by walking up the parent rectangles, so nothing is cached, and a change to
 * one rectangle moves the reference points of those below it. Setters that alter size or anchors
 * therefore go through ChangeLayout, which saves the anchored positions, applies the change and
 * writes them back as new local positions.
 */
#include "engine/gui/RectTransform.h"

#include <utility>
#include <vector>

#include <glm/mat4x4.hpp>

#include "engine/core/GameObject.h"

namespace kz9::engine {

namespace {
// Walks through plain transforms too, since a rectangle may sit below one. Each position is read
// here, while the old layout still holds.
void CollectDescendants(const Transform& t, std::vector<std::pair<RectTransform*, glm::vec3>>& out) {
    for (Transform* c : t.children()) {
        if (auto* r = dynamic_cast<RectTransform*>(c)) out.emplace_back(r, r->anchoredPosition3D());
        CollectDescendants(*c, out);
    }
}
}  // namespace

RectTransform* RectOf(const GameObject& go) { return dynamic_cast<RectTransform*>(&go.transform()); }

Rect RectTransform::parentRect() const {
    if (auto* p = dynamic_cast<const RectTransform*>(parent())) return p->rect();
    return {};
}

// The pivot picks the point between the two anchors. With a parent from x = -200, 400 wide,
// anchors 0 and 1 and pivot 0.25, the reference is -200 + 400 * 0.25 = -100.
glm::vec2 RectTransform::AnchorReference(glm::vec2 aMin, glm::vec2 aMax, glm::vec2 piv) const {
    Rect pr = parentRect();
    glm::vec2 a = aMin + (aMax - aMin) * piv;
    return pr.min() + pr.size() * a;
}

// The anchors' span of the parent plus sizeDelta: parent width 400, anchors 0 to 1 and sizeDelta
// -20 give 380, and pivot 0.5 puts x at -190. A parent that is no RectTransform counts as size
// zero, leaving sizeDelta alone.
Rect RectTransform::rect() const {
    glm::vec2 size = parentRect().size() * (anchorMax_ - anchorMin_) + sizeDelta_;
    return {-pivot_.x * size.x, -pivot_.y * size.y, size.x, size.y};
}

glm::vec2 RectTransform::anchoredPosition() const {
    return glm::vec2(localPosition()) - AnchorReference(anchorMin_, anchorMax_, pivot_);
}

glm::vec3 RectTransform::anchoredPosition3D() const {
    return {anchoredPosition(), localPosition().z};
}

void RectTransform::set_anchoredPosition(glm::vec2 p) {
    set_anchoredPosition3D({p, localPosition().z});
}

void RectTransform::set_anchoredPosition3D(glm::vec3 p) {
    glm::vec2 ref = AnchorReference(anchorMin_, anchorMax_, pivot_);
    set_localPosition({ref + glm::vec2(p), p.z});
    hasChanged = true;
}

template <class F>
void RectTransform::ChangeLayout(F&& change) {
    // Must be read before change(): afterwards the same local position would yield a different
    // anchored position.
    glm::vec3 own = anchoredPosition3D();
    std::vector<std::pair<RectTransform*, glm::vec3>> kept;
    CollectDescendants(*this, kept);
    change();
    set_anchoredPosition3D(own);
    // Parents come before their children, so each child is placed in its parent's new rectangle.
    for (auto& [r, p] : kept) {
        r->set_anchoredPosition3D(p);
    }
}

void RectTransform::set_anchorMin(glm::vec2 v) {
    if (v == anchorMin_) return;
    ChangeLayout([&] { anchorMin_ = v; });
}
void RectTransform::set_anchorMax(glm::vec2 v) {
    if (v == anchorMax_) return;
    ChangeLayout([&] { anchorMax_ = v; });
}
void RectTransform::set_sizeDelta(glm::vec2 v) {
    if (v == sizeDelta_) return;
    ChangeLayout([&] { sizeDelta_ = v; });
}

void RectTransform::set_pivot(glm::vec2 v) {
    if (v == pivot_) return;
    // Moving the pivot moves the anchored position by the same share of the size, so the rectangle
    // stays where it is.
    glm::vec2 size = rect().size();
    // The anchored position depends on pivot_ through the reference point, so it is taken before
    // the pivot is replaced.
    glm::vec3 ap = anchoredPosition3D();
    glm::vec2 shift = (v - pivot_) * size;
    std::vector<std::pair<RectTransform*, glm::vec3>> kept;
    CollectDescendants(*this, kept);
    pivot_ = v;
    set_anchoredPosition3D({glm::vec2(ap) + shift, ap.z});
    for (auto& [r, p] : kept) r->set_anchoredPosition3D(p);
}

glm::vec2 RectTransform::offsetMin() const { return anchoredPosition() - sizeDelta_ * pivot_; }
glm::vec2 RectTransform::offsetMax() const { return anchoredPosition() + sizeDelta_ * (glm::vec2(1) - pivot_); }

// Moves the lower-left corner and leaves offsetMax alone. With sizeDelta 100, pivot 0.5 and
// position 0, going from -50 to -30 gives offset 20, sizeDelta 80 and position 10, so offsetMax
// stays 50.
void RectTransform::set_offsetMin(glm::vec2 v) {
    glm::vec2 offset = v - offsetMin();
    glm::vec2 ap = anchoredPosition();
    set_sizeDelta(sizeDelta_ - offset);
    set_anchoredPosition(ap + offset * (glm::vec2(1) - pivot_));
}

// The mirror case: the size grows by the offset and the position moves by the pivot's share, which
// keeps offsetMin.
void RectTransform::set_offsetMax(glm::vec2 v) {
    glm::vec2 offset = v - offsetMax();
    glm::vec2 ap = anchoredPosition();
    set_sizeDelta(sizeDelta_ + offset);
    set_anchoredPosition(ap + offset * pivot_);
}

std::array<glm::vec3, 4> RectTransform::GetLocalCorners() const {
    Rect r = rect();
    return {glm::vec3(r.x, r.y, 0), glm::vec3(r.x, r.y + r.height, 0),
            glm::vec3(r.x + r.width, r.y + r.height, 0), glm::vec3(r.x + r.width, r.y, 0)};
}

std::array<glm::vec3, 4> RectTransform::GetWorldCorners() const {
    auto c = GetLocalCorners();
    glm::mat4 m = localToWorldMatrix();
    for (auto& v : c) v = glm::vec3(m * glm::vec4(v, 1));
    return c;
}

bool RectTransform::ContainsWorldPoint(glm::vec3 world) const {
    glm::vec3 local = InverseTransformPoint(world);
    return rect().Contains(glm::vec2(local));
}

void RectTransform::SetSizeWithCurrentAnchors(Axis axis, float size) {
    int i = static_cast<int>(axis);
    glm::vec2 sd = sizeDelta_;
    // Takes off what the anchors already span: size 300 in a 400 wide parent with anchors 0 to 0.5
    // needs sizeDelta 300 - 200 = 100.
    sd[i] = size - parentRect().size()[i] * (anchorMax_[i] - anchorMin_[i]);
    set_sizeDelta(sd);
}

void RectTransform::SetInsetAndSizeFromParentEdge(Edge edge, float inset, float size) {
    int axis = (edge == Edge::Top || edge == Edge::Bottom) ? 1 : 0;
    bool end = edge == Edge::Top || edge == Edge::Right;
    float anchor = end ? 1.f : 0.f;
    glm::vec2 aMin = anchorMin_, aMax = anchorMax_, sd = sizeDelta_;
    aMin[axis] = anchor;
    aMax[axis] = anchor;
    sd[axis] = size;
    ChangeLayout([&] { anchorMin_ = aMin; anchorMax_ = aMax; sizeDelta_ = sd; });
    glm::vec2 ap = anchoredPosition();
    // The position is that of the pivot, not the edge. Inset 10, size 100 and pivot 0.5 give 60
    // from the left edge, or -60 from the right.
    ap[axis] = end ? -inset - size * (1 - pivot_[axis]) : inset + size * pivot_[axis];
    set_anchoredPosition(ap);
}

void RectTransform::Stretch() {
    // One ChangeLayout for all three values walks the descendants once.
    ChangeLayout([&] { anchorMin_ = {0, 0}; anchorMax_ = {1, 1}; sizeDelta_ = {0, 0}; });
    set_anchoredPosition({0, 0});
}

}  // namespace kz9::engine
