/*
 * Lays out children with an AutoSizeGridLayoutGroup and compares each cell's place and size, and
 * the total in AllLen, with worked values. Cells reads the result back from the rectangles as
 * distances from the parent's top-left corner. The first test builds a fresh grid for each row of
 * its table and lets a frame do the layout; the second changes the values of a grid already laid
 * out and calls Rebuild.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/gui/GuiFixture.h"
#include "ui/layout/AutoSizeGridLayoutGroup.h"

namespace kz9::test {
namespace {

using namespace engine;
using Constraint = GridLayoutGroup::Constraint;

using AutoSizeGridTest = GuiFixture;

struct Cell {
    float x, y, w, h;
};

// Each child's top-left corner relative to the parent's, and its size.
std::vector<Cell> Cells(const GameObject& parent) {
    // Corner 1 is the top-left one. World y grows upward, so the child's y is taken from the
    // parent's to give a distance downward. Positions are in world units and sizes in local ones,
    // which agree only while nothing is scaled.
    auto p = RectOf(parent)->GetWorldCorners()[1];
    std::vector<Cell> out;
    for (Transform* c : parent.transform().children()) {
        auto* r = dynamic_cast<RectTransform*>(c);
        auto w = r->GetWorldCorners()[1];
        out.push_back({w.x - p.x, p.y - w.y, r->rect().width, r->rect().height});
    }
    return out;
}

// Type 1 reads the values as heights stacked downward; types 0 and 2 read them as widths along x.
// AllLen is the lengths plus one spacing between neighbours: 30 + 10 + 50 + 10 + 20 = 120. With
// two columns the cells still take one line each in y, so the second sits at (110, 40). With no
// values at all, AllLen is 0.
TEST_F(AutoSizeGridTest, PlacesCellsOfIndividualLengths) {
    struct Case {
        const char* what;
        std::vector<float> values;
        int type;
        Constraint constraint;
        int count;
        int children;
        std::vector<Cell> cells;
        float allLen;
    };
    // Parent 400 x 400, cells 100 x 40, spacing 10 x 10, no padding, upper-left alignment.
    const Case cases[] = {
        {"heights vary, one column", {30, 50, 20}, 1, Constraint::FixedColumnCount, 1, 3,
         {{0, 0, 100, 30}, {0, 40, 100, 50}, {0, 100, 100, 20}}, 120},
        {"heights vary, the grid keeps deciding x", {30, 50, 20}, 1, Constraint::FixedColumnCount, 2, 3,
         {{0, 0, 100, 30}, {110, 40, 100, 50}, {0, 100, 100, 20}}, 120},
        {"widths vary along x", {30, 50, 20}, 0, Constraint::FixedRowCount, 1, 3,
         {{0, 0, 30, 40}, {40, 0, 50, 40}, {100, 0, 20, 40}}, 120},
        {"a short list uses the cell height for the rest", {30}, 1, Constraint::FixedColumnCount, 1, 3,
         {{0, 0, 100, 30}, {0, 40, 100, 40}, {0, 90, 100, 40}}, 130},
        {"a short list uses the cell width for the rest", {25}, 2, Constraint::FixedRowCount, 1, 2,
         {{0, 0, 25, 40}, {35, 0, 100, 40}}, 135},
        {"a constraint count of 0 counts as 1", {30, 50}, 1, Constraint::FixedColumnCount, 0, 2,
         {{0, 0, 100, 30}, {0, 40, 100, 50}}, 90},
        {"a negative constraint count counts as 1", {30, 50}, 0, Constraint::FixedRowCount, -3, 2,
         {{0, 0, 30, 40}, {40, 0, 50, 40}}, 90},
        {"no values: an ordinary grid", {}, 1, Constraint::FixedColumnCount, 2, 3,
         {{0, 0, 100, 40}, {110, 0, 100, 40}, {0, 50, 100, 40}}, 0},
        {"one child: no spacing counted", {70}, 1, Constraint::Flexible, 0, 1, {{0, 0, 100, 70}}, 70},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto parent = Ui("Grid", {0, 0}, {400, 400});
        for (int i = 0; i < c.children; ++i) Ui("C" + std::to_string(i), {0, 0}, {10, 10}, parent);
        auto g = parent->AddComponent<AutoSizeGridLayoutGroup>();
        g->cellSize = {100, 40};
        g->spacing = {10, 10};
        g->constraint = c.constraint;
        g->constraintCount = c.count;
        g->CellValueArray = c.values;
        g->Type = c.type;
        g->AllLen = -1;  // every pass sets it
        Step();
        auto cells = Cells(*parent);
        ASSERT_EQ(cells.size(), c.cells.size());
        for (std::size_t i = 0; i < cells.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_NEAR(cells[i].x, c.cells[i].x, 1e-3);
            EXPECT_NEAR(cells[i].y, c.cells[i].y, 1e-3);
            EXPECT_NEAR(cells[i].w, c.cells[i].w, 1e-3);
            EXPECT_NEAR(cells[i].h, c.cells[i].h, 1e-3);
        }
        EXPECT_FLOAT_EQ(g->AllLen, c.allLen);
        DestroyImmediate(parent);
    }
}

// The left padding of 8 and the top padding of 12 set the first corner. The next cells follow at
// 12 + 10 + 5 = 27 and 27 + 20 + 5 = 52. AllLen leaves the padding out: 10 + 5 + 20 + 5 + 30 = 70.
TEST_F(AutoSizeGridTest, StacksFromThePaddedStartAndFollowsNewValues) {
    auto parent = Ui("Grid", {0, 0}, {400, 400});
    for (int i = 0; i < 3; ++i) Ui("C" + std::to_string(i), {0, 0}, {10, 10}, parent);
    auto g = parent->AddComponent<AutoSizeGridLayoutGroup>();
    g->cellSize = {100, 40};
    g->spacing = {0, 5};
    g->padding = {8, 0, 12, 0};
    g->constraint = Constraint::FixedColumnCount;
    g->constraintCount = 1;
    g->CellValueArray = {10, 20, 30};
    Step();
    auto cells = Cells(*parent);
    ASSERT_EQ(cells.size(), 3u);
    EXPECT_NEAR(cells[0].x, 8, 1e-3);
    EXPECT_NEAR(cells[0].y, 12, 1e-3);
    EXPECT_NEAR(cells[1].y, 27, 1e-3);
    EXPECT_NEAR(cells[2].y, 52, 1e-3);
    EXPECT_FLOAT_EQ(g->AllLen, 70);

    // Rebuild lays out at once, with no frame between. The third cell is now 50 + 5 + 50 + 5 = 110
    // below the padding, and the total is 150 + 10 = 160.
    g->CellValueArray = {50, 50, 50};
    g->Rebuild();
    EXPECT_NEAR(Cells(*parent)[2].y, 12 + 110, 1e-3);
    EXPECT_FLOAT_EQ(g->AllLen, 160);
}

}  // namespace
}  // namespace kz9::test
