#pragma once
// Base of layout groups: places the active child rectangles inside the padded rectangle. A layout
// pass runs when queued (SetDirty) or when the children or the own size changed since the last pass
// (checked after the frame's updates).
#include <vector>

#include <glm/vec2.hpp>

#include "engine/core/Component.h"
#include "engine/gui/CanvasUpdateRegistry.h"
#include "engine/gui/TextGenerator.h"

namespace kz9::engine {

class RectTransform;

struct RectOffset {
    int left = 0, right = 0, top = 0, bottom = 0;
    int horizontal() const { return left + right; }
    int vertical() const { return top + bottom; }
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

class GridLayoutGroup : public LayoutGroup {
public:
    enum class Corner { UpperLeft = 0, UpperRight = 1, LowerLeft = 2, LowerRight = 3 };
    enum class Axis { Horizontal = 0, Vertical = 1 };
    enum class Constraint { Flexible = 0, FixedColumnCount = 1, FixedRowCount = 2 };

    std::string TypeName() const override { return "GridLayoutGroup"; }

    Corner startCorner = Corner::UpperLeft;
    Axis startAxis = Axis::Horizontal;
    glm::vec2 cellSize{100, 100};
    glm::vec2 spacing{0, 0};
    Constraint constraint = Constraint::Flexible;
    int constraintCount = 2;

    void SetLayoutHorizontal() override { SetCellsAlongAxis(0); }
    void SetLayoutVertical() override { SetCellsAlongAxis(1); }

    // The grid of the current children: column and row counts, and each child's cell.
    struct Grid {
        int cellsPerMainAxis = 1, columns = 1, rows = 1;
        glm::vec2 startOffset{0};
        int Column(int i) const;
        int Row(int i) const;
        Axis startAxis = Axis::Horizontal;
        Corner startCorner = Corner::UpperLeft;
    };
    Grid ComputeGrid() const;

protected:
    virtual void SetCellsAlongAxis(int axis);
};

}  // namespace kz9::engine
