#pragma once
// A grid of equal cells: children fill rows or columns from a start corner, with a fixed column or
// row count or as many as fit. Subclasses may place cells differently by overriding
// SetCellsAlongAxis; ComputeGrid gives them the ordinary grid's counts and start offsets.
#include <boost/describe/enum.hpp>
#include "engine/gui/LayoutGroup.h"
#include "engine/core/FieldTable.h"

namespace kz9::engine {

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

BOOST_DESCRIBE_ENUM(GridLayoutGroup::Corner, UpperLeft, UpperRight, LowerLeft, LowerRight)
BOOST_DESCRIBE_ENUM(GridLayoutGroup::Axis, Horizontal, Vertical)
BOOST_DESCRIBE_ENUM(GridLayoutGroup::Constraint, Flexible, FixedColumnCount, FixedRowCount)
KZ9_FIELDS(GridLayoutGroup, LayoutGroup,
    Field("cellSize", &GridLayoutGroup::cellSize),
    Field("spacing", &GridLayoutGroup::spacing),
    Field("startCorner", &GridLayoutGroup::startCorner),
    Field("startAxis", &GridLayoutGroup::startAxis),
    Field("constraint", &GridLayoutGroup::constraint),
    Field("constraintCount", &GridLayoutGroup::constraintCount))

}  // namespace kz9::engine
