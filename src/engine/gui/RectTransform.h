#pragma once
// The UI rectangle: a transform placed relative to its parent rectangle by anchors (normalised points
// of the parent), a pivot (normalised point of itself), a size delta (size beyond the anchors' span)
// and an anchored position (the pivot's offset from the anchors' reference point). The local position
// is the stored pose; the anchored position is derived from it, and changing a rectangle keeps the
// anchored positions of everything below it, as layouts expect.
#include <array>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/core/FieldTable.h"
#include "engine/core/Transform.h"

namespace kz9::engine {

struct Rect {
    float x = 0, y = 0, width = 0, height = 0;
    glm::vec2 min() const { return {x, y}; }
    glm::vec2 max() const { return {x + width, y + height}; }
    glm::vec2 size() const { return {width, height}; }
    glm::vec2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
    bool Contains(glm::vec2 p) const { return p.x >= x && p.y >= y && p.x <= x + width && p.y <= y + height; }
    bool operator==(const Rect&) const = default;
};

class RectTransform : public Transform {
public:
    enum class Axis { Horizontal = 0, Vertical = 1 };
    enum class Edge { Left = 0, Right = 1, Top = 2, Bottom = 3 };

    std::string TypeName() const override { return "RectTransform"; }

    glm::vec2 anchorMin() const { return anchorMin_; }
    glm::vec2 anchorMax() const { return anchorMax_; }
    glm::vec2 pivot() const { return pivot_; }
    glm::vec2 sizeDelta() const { return sizeDelta_; }
    void set_anchorMin(glm::vec2 v);
    void set_anchorMax(glm::vec2 v);
    void set_pivot(glm::vec2 v);  // keeps the rectangle in place, as the editor and scripts expect
    void set_sizeDelta(glm::vec2 v);

    glm::vec2 anchoredPosition() const;
    void set_anchoredPosition(glm::vec2 p);
    glm::vec3 anchoredPosition3D() const;
    void set_anchoredPosition3D(glm::vec3 p);
    // Corners relative to the anchor corners (lower-left and upper-right).
    glm::vec2 offsetMin() const;
    glm::vec2 offsetMax() const;
    void set_offsetMin(glm::vec2 v);
    void set_offsetMax(glm::vec2 v);

    // The rectangle in local space (relative to the pivot).
    Rect rect() const;
    // Corners in local / world space: bottom-left, top-left, top-right, bottom-right.
    std::array<glm::vec3, 4> GetLocalCorners() const;
    std::array<glm::vec3, 4> GetWorldCorners() const;
    // True when the world point (z ignored after projection) falls in the rectangle.
    bool ContainsWorldPoint(glm::vec3 world) const;

    void SetSizeWithCurrentAnchors(Axis axis, float size);
    void SetInsetAndSizeFromParentEdge(Edge edge, float inset, float size);
    // Anchors (0,0)-(1,1), zero offsets: fills the parent.
    void Stretch();

    // The parent's rectangle, or an empty one at the origin when the parent is no UI rectangle.
    Rect parentRect() const;

    // Set by every layout change; layout and mesh caches clear it.
    bool hasChanged = true;

private:
    glm::vec2 AnchorReference(glm::vec2 anchorMin, glm::vec2 anchorMax, glm::vec2 pivot) const;
    // Runs a change of this rectangle, keeping the anchored positions of it and its descendants.
    template <class F>
    void ChangeLayout(F&& change);

    glm::vec2 anchorMin_{0.5f};
    glm::vec2 anchorMax_{0.5f};
    glm::vec2 pivot_{0.5f};
    glm::vec2 sizeDelta_{100.f, 100.f};
};

// Templates place a node through its "rect" settings: these entries, then the node-level
// "anchoredPosition" (two or three numbers, applied last since it depends on the anchors and pivot),
// "rotation" and "scale". The clone copies Transform's local pose, then these entries in this order,
// the position last.
KZ9_FIELDS(RectTransform, Transform,
    Prop("anchorMin", &RectTransform::anchorMin, &RectTransform::set_anchorMin),
    Prop("anchorMax", &RectTransform::anchorMax, &RectTransform::set_anchorMax),
    Prop("pivot", &RectTransform::pivot, &RectTransform::set_pivot),
    Prop("sizeDelta", &RectTransform::sizeDelta, &RectTransform::set_sizeDelta),
    Prop("anchoredPosition", &RectTransform::anchoredPosition, &RectTransform::set_anchoredPosition,
         kFieldNoTemplate | kFieldNoClone),
    Prop("anchoredPosition3D", &RectTransform::anchoredPosition3D, &RectTransform::set_anchoredPosition3D,
         kFieldNoTemplate),
    Prop("offsetMin", &RectTransform::offsetMin, &RectTransform::set_offsetMin, kFieldNoTemplate | kFieldNoClone),
    Prop("offsetMax", &RectTransform::offsetMax, &RectTransform::set_offsetMax, kFieldNoTemplate | kFieldNoClone),
    Prop("rect", &RectTransform::rect),
    Field("hasChanged", &RectTransform::hasChanged, kFieldNoTemplate | kFieldNoClone))

// The UI rectangle of an object, or nullptr when its transform is a plain one.
RectTransform* RectOf(const class GameObject& go);

}  // namespace kz9::engine
