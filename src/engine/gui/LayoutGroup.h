#pragma once
// Base of layout groups (GridLayoutGroup.h has the grid): places the active child rectangles inside the padded rectangle. A layout
// pass runs when queued (SetDirty) or when the children or the own size changed since the last pass
// (checked after the frame's updates).
#include <vector>

#include <glm/vec2.hpp>

#include "engine/core/Component.h"
#include "engine/gui/CanvasUpdateRegistry.h"
#include "engine/gui/TextGenerator.h"
#include "engine/core/FieldTable.h"

namespace kz9::engine {

class RectTransform;

struct RectOffset {
    int left = 0, right = 0, top = 0, bottom = 0;
    // Wide sums: paddings near the int limits (from templates or scripts) must not overflow.
    long long horizontal() const { return static_cast<long long>(left) + right; }
    long long vertical() const { return static_cast<long long>(top) + bottom; }
};

class LayoutGroup : public Component, public ICanvasElement {
public:
    std::string TypeName() const override { return "LayoutGroup"; }
    void OnEnable() override { SetDirty(); }
    void LateUpdate() override;

    RectOffset padding;
    TextAnchor childAlignment = TextAnchor::UpperLeft;

    void SetDirty();
    // Runs the horizontal then the vertical pass now.
    void Rebuild();
    void LayoutRebuild() override { Rebuild(); }
    virtual void SetLayoutHorizontal() = 0;
    virtual void SetLayoutVertical() = 0;

    RectTransform* rectTransform() const;
    const std::vector<RectTransform*>& rectChildren() const { return rectChildren_; }

protected:
    void CollectChildren();
    float GetStartOffset(int axis, float requiredSpaceWithoutPadding) const;
    float GetAlignmentOnAxis(int axis) const;
    void SetChildAlongAxis(RectTransform* child, int axis, float pos, float size) const;

private:
    std::vector<RectTransform*> rectChildren_;
    std::size_t signature_ = 0;
    std::size_t Signature() const;
};

KZ9_FIELDS(RectOffset, void,
    Field("left", &RectOffset::left), Field("right", &RectOffset::right),
    Field("top", &RectOffset::top), Field("bottom", &RectOffset::bottom))
KZ9_FIELDS(LayoutGroup, Component,
    Field("padding", &LayoutGroup::padding, kFieldNoScript),
    Field("childAlignment", &LayoutGroup::childAlignment))

}  // namespace kz9::engine
