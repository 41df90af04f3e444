/*
 * Lays out a grid's children and, when cell lengths are given, replaces the vertical pass with one
 * that stacks the children in a single run and sets both their axes. AllLen is first the running
 * offset of that pass and then its result.
 */
#include "ui/layout/AutoSizeGridLayoutGroup.h"

#include "engine/gui/RectTransform.h"

namespace kz9 {

void AutoSizeGridLayoutGroup::SetCellsAlongAxis(int axis) {
    // The horizontal pass stays with the base grid even with lengths set; the vertical pass then
    // places both coordinates anew.
    if (axis == 0 || CellValueArray.empty()) {
        GridLayoutGroup::SetCellsAlongAxis(axis);
        if (axis == 1) AllLen = 0;
        return;
    }
    const auto& kids = rectChildren();
    const int n = static_cast<int>(kids.size());
    Grid g = ComputeGrid();  // a constraint count below 1 counts as 1 there
    const int along = Type == 1 ? 1 : 0;
    AllLen = 0;
    for (int i = 0; i < n; ++i) {
        // A list shorter than the children leaves the rest at the cell size.
        float v = i < static_cast<int>(CellValueArray.size()) ? CellValueArray[static_cast<std::size_t>(i)] : cellSize[along];
        float x = g.startOffset.x + (cellSize.x + spacing.x) * static_cast<float>(g.Column(i));
        float y = g.startOffset.y + (cellSize.y + spacing.y) * static_cast<float>(g.Row(i));
        if (along == 1) {
            SetChildAlongAxis(kids[i], 0, x, cellSize.x);
            SetChildAlongAxis(kids[i], 1, g.startOffset.y + AllLen, v);
        } else {
            SetChildAlongAxis(kids[i], 0, g.startOffset.x + AllLen, v);
            SetChildAlongAxis(kids[i], 1, y, cellSize.y);
        }
        AllLen += v;
        // No gap follows the last child: lengths 30 and 80, a third child at cell size 50 and
        // spacing 10 give offsets 0, 40 and 130 and AllLen 180.
        if (i + 1 < n) AllLen += spacing[along];
    }
}

}  // namespace kz9
