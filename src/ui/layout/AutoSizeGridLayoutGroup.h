#pragma once
// A grid whose cells may have individual lengths along one axis: with CellValueArray set, child i
// gets CellValueArray[i] along y (Type 1) or x (any other Type) and the children are stacked along
// that axis, while the grid still decides the other coordinate. AllLen is the stacked length,
// spacings included, for the scripts to size a scroll view's content.
#include <vector>

#include "engine/gui/GridLayoutGroup.h"

namespace kz9 {

class AutoSizeGridLayoutGroup : public engine::GridLayoutGroup {
public:
    std::string TypeName() const override { return "AutoSizeGridLayoutGroup"; }

    std::vector<float> CellValueArray;  // empty: an ordinary grid
    int Type = 1;
    float AllLen = 0;

    // The grid's horizontal (0) and vertical (1) passes.
    void SetCellsAlongAxis(int axis) override;
};

KZ9_FIELDS(AutoSizeGridLayoutGroup, engine::GridLayoutGroup,
    Field("CellValueArray", &AutoSizeGridLayoutGroup::CellValueArray),
    Field("Type", &AutoSizeGridLayoutGroup::Type),
    Field("AllLen", &AutoSizeGridLayoutGroup::AllLen, kFieldNoTemplate))

}  // namespace kz9
