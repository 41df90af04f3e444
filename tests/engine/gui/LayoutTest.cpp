/*
 * Checks grid placement, mesh modifiers and the canvas renderer on UI objects built under the
 * fixture's canvas. Grid tests set up a group, run a frame with Step so the layout pass places the
 * children, then read the result through Cells as offsets from the parent's top-left. Mesh and
 * renderer tests need no frame: mesh() rebuilds on demand, and material and movement changes show
 * at once. Shift serves them as a modifier that counts how often it is asked.
 */
#include <gtest/gtest.h>

#include "engine/graphics/Material.h"
#include "engine/gui/CanvasRenderer.h"
#include "engine/gui/GuiFixture.h"
#include "engine/gui/Image.h"
#include "engine/gui/GridLayoutGroup.h"
#include "engine/gui/MeshModifier.h"
#include "engine/gui/VertexHelper.h"

namespace kz9::test {
namespace {

using namespace engine;

using LayoutTest = GuiFixture;

// Top-left corner of each child relative to the parent's top-left corner.
std::vector<glm::vec2> Cells(const GameObject& parent) {
    // World corners run lower-left, upper-left, upper-right, lower-right, so index 1 is the
    // top-left.
    auto p = RectOf(parent)->GetWorldCorners()[1];
    std::vector<glm::vec2> out;
    for (Transform* c : parent.transform().children()) {
        auto w = dynamic_cast<RectTransform*>(c)->GetWorldCorners()[1];
        // World y grows upward, so y is subtracted the other way round: a child 7 below the top
        // edge gives 7, not -7.
        out.push_back({w.x - p.x, p.y - w.y});
    }
    return out;
}

// Flexible case: 250 - 5 of padding leaves 245, which holds two cells (100 + 10 + 100) but not
// three, so the third child wraps to y 7 + 50 + 5 = 62. Centred case: one column leaves 245 - 100
// = 145 to spare, and half of it plus the padding gives x 77.5.
TEST_F(LayoutTest, GridPlacesCellsByCornerAxisAndConstraint) {
    struct Case {
        const char* what;
        GridLayoutGroup::Corner corner;
        GridLayoutGroup::Axis axis;
        GridLayoutGroup::Constraint constraint;
        int count;
        TextAnchor align;
        std::vector<glm::vec2> cells;
    };
    // Parent 250 x 250, cells 100 x 50, spacing 10 x 5, padding left 5, top 7.
    const Case cases[] = {
        {"flexible fills rows of two", GridLayoutGroup::Corner::UpperLeft, GridLayoutGroup::Axis::Horizontal,
         GridLayoutGroup::Constraint::Flexible, 0, TextAnchor::UpperLeft, {{5, 7}, {115, 7}, {5, 62}}},
        {"vertical start axis with two rows", GridLayoutGroup::Corner::UpperLeft, GridLayoutGroup::Axis::Vertical,
         GridLayoutGroup::Constraint::FixedRowCount, 2, TextAnchor::UpperLeft, {{5, 7}, {5, 62}, {115, 7}}},
        {"from the upper right", GridLayoutGroup::Corner::UpperRight, GridLayoutGroup::Axis::Horizontal,
         GridLayoutGroup::Constraint::FixedColumnCount, 2, TextAnchor::UpperLeft, {{115, 7}, {5, 7}, {115, 62}}},
        {"one column centred", GridLayoutGroup::Corner::UpperLeft, GridLayoutGroup::Axis::Horizontal,
         GridLayoutGroup::Constraint::FixedColumnCount, 1, TextAnchor::UpperCenter, {{77.5f, 7}, {77.5f, 62}, {77.5f, 117}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto parent = Ui("Grid", {0, 0}, {250, 250});
        for (int i = 0; i < 3; ++i) Ui("C" + std::to_string(i), {0, 0}, {10, 10}, parent);
        auto g = parent->AddComponent<GridLayoutGroup>();
        g->cellSize = {100, 50};
        g->spacing = {10, 5};
        g->padding = {5, 0, 7, 0};
        g->startCorner = c.corner;
        g->startAxis = c.axis;
        g->constraint = c.constraint;
        g->constraintCount = c.count;
        g->childAlignment = c.align;
        Step();  // the layout runs after the updates
        auto cells = Cells(*parent);
        ASSERT_EQ(cells.size(), c.cells.size());
        for (std::size_t i = 0; i < cells.size(); ++i) {
            EXPECT_NEAR(cells[i].x, c.cells[i].x, 1e-3) << i;
            EXPECT_NEAR(cells[i].y, c.cells[i].y, 1e-3) << i;
        }
        DestroyImmediate(parent);
    }
}

TEST_F(LayoutTest, GridFollowsChildrenAddedLater) {
    auto parent = Ui("Grid", {0, 0}, {250, 250});
    auto g = parent->AddComponent<GridLayoutGroup>();
    g->cellSize = {100, 50};
    Ui("A", {0, 0}, {10, 10}, parent);
    // Lays the grid out with A alone, so the second Step has to notice the new child.
    Step();
    Ui("B", {0, 0}, {10, 10}, parent);
    Step();
    auto cells = Cells(*parent);
    EXPECT_EQ(cells[1], glm::vec2(100, 0));
}

// Moves every vertex right by `dx`; counts its calls.
struct Shift : BaseMeshEffect {
    float dx = 5;
    int calls = 0;
    void ModifyMesh(VertexHelper& vh) override {
        // Counted before the enabled check, so the test can see that a disabled modifier is still
        // called.
        ++calls;
        if (!isActiveAndEnabled()) return;
        for (int i = 0; i < vh.currentVertCount(); ++i) {
            // v is a copy; the mesh changes only when SetUIVertex writes it back.
            UIVertex v;
            vh.PopulateUIVertex(v, i);
            v.position.x += dx;
            vh.SetUIVertex(v, i);
        }
    }
};

TEST_F(LayoutTest, MeshModifiersRewriteTheMeshAndAreAskedWhenDisabled) {
    auto go = Ui("Pic", {0, 0}, {100, 40});
    auto img = go->AddComponent<Image>();
    auto shift = go->AddComponent<Shift>();
    const auto& m = img->mesh();
    ASSERT_EQ(m.vertices.size(), 4u);
    // The pivot is centred, so the 100-wide quad starts at -50 and the shift of 5 brings it to
    // -45.
    EXPECT_FLOAT_EQ(m.vertices[0].position.x, -45.f);
    shift->set_enabled(false);  // disabling asks for a rebuild, and the modifier is still asked
    // Read after disabling, so the one extra call expected below comes from the next mesh().
    int before = shift->calls;
    EXPECT_FLOAT_EQ(img->mesh().vertices[0].position.x, -50.f);
    EXPECT_EQ(shift->calls, before + 1);

    // The triangle stream round trip keeps the quad's two triangles.
    VertexHelper vh(img->mesh());
    std::vector<UIVertex> stream;
    vh.GetUIVertexStream(stream);
    ASSERT_EQ(stream.size(), 6u);
    // Replaces what the helper held rather than appending: 6 vertices result, not 4 + 6 = 10.
    vh.AddUIVertexTriangleStream(stream);
    EXPECT_EQ(vh.currentVertCount(), 6);
    EXPECT_EQ(vh.currentIndexCount(), 6);
}

TEST_F(LayoutTest, CanvasRendererReportsMovesAndTheMaterialInUse) {
    auto parent = Ui("Panel");
    auto go = Ui("Pic", {0, 0}, {10, 10}, parent);
    auto img = go->AddComponent<Image>();
    auto r = img->canvasRenderer();
    ASSERT_EQ(r, go->GetComponent<CanvasRenderer>());
    EXPECT_EQ(r->GetMaterial(), Material::DefaultUI());
    auto own = std::make_shared<Material>("KZ9/UI/Local", std::vector<std::string>{"_canvasToLocal"});
    img->set_material(own);
    EXPECT_EQ(r->GetMaterial(), own);
    // A copy is a separate object, so the next check tells a material set on the renderer from the
    // one the image supplied.
    auto drawn = std::make_shared<Material>(*own);
    r->SetMaterial(drawn);
    EXPECT_EQ(r->GetMaterial(), drawn);
    EXPECT_TRUE(drawn->HasProperty("_canvasToLocal"));

    r->ClearMoved();
    EXPECT_FALSE(r->hasMoved());
    RectOf(*parent)->set_anchoredPosition({5, 0});  // an ancestor's move counts
    EXPECT_TRUE(r->hasMoved());
}

}  // namespace
}  // namespace kz9::test
