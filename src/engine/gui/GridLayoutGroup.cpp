/*
 * Places children in equal cells: from the number of collected children and the rectangle's size
 * it works out columns and rows, turns a child's index into a cell and sets the child by its
 * insets from the left and top edges. The horizontal pass fixes anchors and size alone; the
 * vertical pass does the positioning on both axes. ComputeGrid reads the list the base class
 * collects, so CollectChildren must run first, as Rebuild does.
 */
#include "engine/gui/GridLayoutGroup.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "engine/gui/RectTransform.h"

namespace kz9::engine {
namespace {
// A cell count from float arithmetic; sizes come from templates, so the quotient may be far beyond
// int (or NaN) and is clamped before it is converted.
int CellCount(float cells) {
    // The negated test also catches NaN, which fails every ordered comparison, and gives 1 for it.
    if (!(cells >= 1.f)) return 1;
    return cells >= static_cast<float>(INT_MAX) ? INT_MAX : static_cast<int>(cells);
}
}  // namespace

int GridLayoutGroup::Grid::Column(int i) const {
    int x = startAxis == Axis::Horizontal ? i % cellsPerMainAxis : i / cellsPerMainAxis;
    // Odd corner values are the right-hand ones, so the column is mirrored: with 3 columns, 0
    // becomes 2.
    if (static_cast<int>(startCorner) % 2 == 1) x = columns - 1 - x;
    return x;
}

int GridLayoutGroup::Grid::Row(int i) const {
    int y = startAxis == Axis::Horizontal ? i / cellsPerMainAxis : i % cellsPerMainAxis;
    if (static_cast<int>(startCorner) / 2 == 1) y = rows - 1 - y;
    return y;
}

GridLayoutGroup::Grid GridLayoutGroup::ComputeGrid() const {
    const int n = static_cast<int>(rectChildren().size());
    auto* rt = rectTransform();
    glm::vec2 size = rt ? rt->rect().size() : glm::vec2(0);
    int cx = 1, cy = 1;
    // The 0.001 keeps float error from adding a line to an exact fit: 6 over 3 gives ceil(1.999) =
    // 2, while 7 over 3 gives 3.
    auto ceilDiv = [](int a, int b) { return static_cast<int>(std::ceil(static_cast<float>(a) / static_cast<float>(b) - 0.001f)); };
    if (constraint == Constraint::FixedColumnCount) {
        cx = std::max(1, constraintCount);
        cy = std::max(1, ceilDiv(n, cx));
    } else if (constraint == Constraint::FixedRowCount) {
        cy = std::max(1, constraintCount);
        cx = std::max(1, ceilDiv(n, cy));
    } else {
        // A line of n cells has n - 1 gaps, so one spacing is added before dividing: width 350,
        // cell 100 and spacing 10 give 360 / 110, so 3 cells. A step of zero or less never uses up
        // the line, hence INT_MAX.
        cx = cellSize.x + spacing.x <= 0 ? INT_MAX
             : CellCount(std::floor((size.x - padding.horizontal() + spacing.x + 0.001f) / (cellSize.x + spacing.x)));
        cy = cellSize.y + spacing.y <= 0 ? INT_MAX
             : CellCount(std::floor((size.y - padding.vertical() + spacing.y + 0.001f) / (cellSize.y + spacing.y)));
    }
    Grid g;
    g.startAxis = startAxis;
    g.startCorner = startCorner;
    int count = std::max(1, n);
    if (startAxis == Axis::Horizontal) {
        g.cellsPerMainAxis = cx;
        g.columns = std::clamp(cx, 1, count);
        // Shrinks to the rows in use: 4 children under FixedRowCount 3 get cx 2, hence 2 rows.
        g.rows = std::clamp(cy, 1, std::max(1, ceilDiv(count, g.cellsPerMainAxis)));
    } else {
        g.cellsPerMainAxis = cy;
        g.rows = std::clamp(cy, 1, count);
        g.columns = std::clamp(cx, 1, std::max(1, ceilDiv(count, g.cellsPerMainAxis)));
    }
    glm::vec2 required{g.columns * cellSize.x + (g.columns - 1) * spacing.x, g.rows * cellSize.y + (g.rows - 1) * spacing.y};
    g.startOffset = {GetStartOffset(0, required.x), GetStartOffset(1, required.y)};
    return g;
}

void GridLayoutGroup::SetCellsAlongAxis(int axis) {
    const auto& kids = rectChildren();
    if (axis == 0) {
        for (auto* c : kids) {
            c->set_anchorMin({0, 1});
            c->set_anchorMax({0, 1});
            c->set_sizeDelta(cellSize);
        }
        return;
    }
    Grid g = ComputeGrid();
    for (int i = 0; i < static_cast<int>(kids.size()); ++i) {
        SetChildAlongAxis(kids[i], 0, g.startOffset.x + (cellSize.x + spacing.x) * g.Column(i), cellSize.x);
        SetChildAlongAxis(kids[i], 1, g.startOffset.y + (cellSize.y + spacing.y) * g.Row(i), cellSize.y);
    }
}

}  // namespace kz9::engine
