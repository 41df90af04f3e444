/*
 * Checks a mesh effect that leaves the vertices as they are and hands the material two values: the
 * quad's rectangle as _Size and a canvas-to-local matrix as _canvasToLocal. The fixture places a
 * 100 x 40 image away from the canvas centre and gives it its own material. Calling mesh() builds
 * the mesh and so runs the effect, after which the tests read the material back.
 * CentreThroughMatrix() tests the matrix by its result: the image's centre has to land on the
 * local origin.
 */
#include <gtest/gtest.h>


#include "engine/graphics/Material.h"
#include "engine/gui/CanvasRenderer.h"
#include "engine/gui/GuiFixture.h"
#include "engine/gui/Image.h"
#include "ui/layout/UIWorldPosAndSize.h"

namespace kz9::test {
namespace {

using namespace engine;

class UIWorldPosAndSizeTest : public GuiFixture {
protected:
    void SetUp() override {
        GuiFixture::SetUp();
        go = Ui("Pic", {100, 50}, {100, 40});
        image = go->AddComponent<Image>();
        // The second argument lists the property names the material declares. The effect treats a
        // declared matrix differently on a rebuild, so the list is part of the test setup.
        own = std::make_shared<Material>("KZ9/UI/Default", std::vector<std::string>{"_canvasToLocal", "_Size"});
        image->set_material(own);
        effect = go->AddComponent<UIWorldPosAndSize>();
    }
    // The image's centre in the root canvas's own coordinates, mapped by the matrix the shader gets.
    glm::vec4 CentreThroughMatrix(const Material& m) const {
        // Centre() gives a world point, which is first brought into the canvas's space. A correct
        // matrix takes it to (0, 0), while the identity would leave the image's offset from the
        // canvas, such as x = 100.
        glm::vec3 c = canvasGo->transform().InverseTransformPoint(glm::vec3(Centre(*go), 0));
        return m.GetMatrix("_canvasToLocal") * glm::vec4(c, 1);
    }
    std::shared_ptr<GameObject> go;
    std::shared_ptr<Image> image;
    std::shared_ptr<Material> own;
    std::shared_ptr<UIWorldPosAndSize> effect;
};

TEST_F(UIWorldPosAndSizeTest, HandsTheQuadAndTheCanvasToLocalMatrixToTheMaterial) {
    image->mesh();  // builds the mesh: the modifier runs
    // The order is left, bottom, width, height. A 100 x 40 rectangle around a centred pivot starts
    // at -50, -20.
    EXPECT_EQ(own->GetVector("_Size"), glm::vec4(-50, -20, 100, 40));
    EXPECT_TRUE(effect->_isInitMatrix);
    glm::vec4 c = CentreThroughMatrix(*own);
    EXPECT_NEAR(c.x, 0, 1e-3);
    EXPECT_NEAR(c.y, 0, 1e-3);
    auto& mesh = image->mesh();
    ASSERT_EQ(mesh.vertices.size(), 4u);  // the mesh itself is unchanged
    EXPECT_EQ(mesh.vertices[0].position, glm::vec3(-50, -20, 0));
}

TEST_F(UIWorldPosAndSizeTest, FollowsMovesAndFeedsTheRenderersOwnMaterialToo) {
    // This material declares the matrix but not _Size, yet the vector must still arrive, as the
    // last check shows.
    auto drawn = std::make_shared<Material>("KZ9/UI/Default", std::vector<std::string>{"_canvasToLocal"});
    image->canvasRenderer()->SetMaterial(drawn);
    image->mesh();
    Step();
    RectOf(*go)->set_anchoredPosition({-200, 300});
    Step();  // the renderer reports the move; the matrix follows
    for (auto* m : {own.get(), drawn.get()}) {
        glm::vec4 c = CentreThroughMatrix(*m);
        EXPECT_NEAR(c.x, 0, 1e-3);
        EXPECT_NEAR(c.y, 0, 1e-3);
    }
    EXPECT_EQ(drawn->GetVector("_Size"), glm::vec4(-50, -20, 100, 40));
}

TEST_F(UIWorldPosAndSizeTest, RebuildsSetTheMatrixAgainOnlyWhenTheMaterialDoesNotDeclareIt) {
    for (bool declared : {true, false}) {
        SCOPED_TRACE(declared ? "declared" : "not declared");
        auto m = std::make_shared<Material>("KZ9/UI/Default",
                                            declared ? std::vector<std::string>{"_canvasToLocal"} : std::vector<std::string>{});
        image->set_material(m);
        image->mesh();
        // The identity acts as a marker. If the rebuild writes the matrix again the centre maps to
        // 0, and if it leaves it alone the centre keeps its canvas x of 100.
        m->SetMatrix("_canvasToLocal", glm::mat4(1));  // someone else wrote it
        image->SetVerticesDirty();
        image->mesh();
        glm::vec4 c = CentreThroughMatrix(*m);
        if (declared) EXPECT_NEAR(c.x, 100, 1e-3);  // the identity left in place: canvas coordinates
        else EXPECT_NEAR(c.x, 0, 1e-3);             // set again on the rebuild
    }
}

TEST_F(UIWorldPosAndSizeTest, DoesNothingWhileDisabled) {
    effect->set_enabled(false);
    image->mesh();
    // A vector that was never set reads as zero, so this shows that the disabled effect wrote
    // nothing.
    EXPECT_EQ(own->GetVector("_Size"), glm::vec4(0));
    EXPECT_FALSE(effect->_isInitMatrix);
}

}  // namespace
}  // namespace kz9::test
