// Numbers in templates come from downloaded archives: values outside what a setting can hold refuse
// the template with the node's path, and layout arithmetic on huge rectangles stays defined.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>

#include "engine/assets/Template.h"
#include "engine/gui/GridLayoutGroup.h"
#include "engine/gui/GuiFixture.h"
#include "engine/gui/Text.h"
#include "support/TempDir.h"

namespace kz9::test {
namespace {

using namespace engine;

using TemplateNumbersTest = GuiFixture;

// Parse and Instantiate share one try, so a value may be refused at either stage as long as the
// error is a std::runtime_error whose text contains the fragment.
TEST_F(TemplateNumbersTest, OutOfRangeNumbersRefuseTheTemplateWithTheNodePath) {
    // The values lie beyond the type that would hold them: -2147483649 is one below the smallest
    // int, 3e9 is above the largest, 2147483647, and 1e39 is above the largest float, about
    // 3.4e38. Converting such a number to int unchecked is undefined behaviour.
    struct Case {
        const char* json;
        const char* fragment;
    } cases[] = {
        {R"({"name": "Root", "children": [{"name": "Label", "rect": {}, "components": [{"kind": "Text", "settings": {"fontSize": 6666666664}}]}]})",
         "Root/Label: component \"Text\": \"fontSize\": integer 6666666664 is out of range"},
        {R"({"name": "R", "rect": {}, "components": [{"kind": "Text", "settings": {"fontSize": -2147483649}}]})", "out of range"},
        {R"({"name": "R", "rect": {}, "components": [{"kind": "Text", "settings": {"fontSize": 1e300}}]})", "out of range"},
        {R"({"name": "R", "rect": {}, "components": [{"kind": "Dropdown", "settings": {"value": 18446744073709551615}}]})", "out of range"},
        {R"({"name": "R", "rect": {}, "components": [{"kind": "GridLayoutGroup", "settings": {"padding": [0, 3e9, 0, 0]}}]})", "\"padding\""},
        {R"({"name": "R", "rect": {"sizeDelta": [1e39, 0]}})", "number out of range"},
        {R"({"name": "R", "rect": {}, "components": [{"kind": "Image", "settings": {"fillAmount": -1e300}}]})", "\"fillAmount\""},
        {R"({"name": "R", "children": [{"name": "W", "transform": {"position": [0, 1e39, 0]}}]})", "R/W[0]: bad transform entry \"position\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        try {
            Template::Parse(c.json, "t")->Instantiate(canvasGo);
            // Reached only when nothing was thrown; it records a failure and lets the remaining
            // cases run.
            ADD_FAILURE() << "no error";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(c.fragment), std::string::npos) << e.what();
        }
    }
    // A refusal must not leave a half-built tree behind: in the first case the bad value is in a
    // child, Root/Label.
    EXPECT_EQ(canvasGo->transform().childCount(), 0);
    // The fuzzers' reproducer, from its file.
    auto text = ReadFile(KZ9_SOURCE_DIR "/fuzz/regressions/template/template-font-size-out-of-int.json");
    EXPECT_THROW(Template::Parse(text, "found")->Instantiate(canvasGo), std::runtime_error);
    // The int limits themselves are fine.
    auto go = Template::Parse(R"({"rect": {}, "components": [{"kind": "Text", "settings": {"fontSize": 2147483647}}]})", "max")
                  ->Instantiate(canvasGo);
    // The range check includes its limit, and the setter must not lower the value.
    EXPECT_EQ(go->GetComponent<Text>()->fontSize(), 2147483647);
}

TEST_F(TemplateNumbersTest, AGridInAHugeRectangleClampsItsCellCount) {
    auto text = ReadFile(KZ9_SOURCE_DIR "/fuzz/regressions/template/template-grid-huge-size.json");
    auto root = Template::Parse(text, "grid")->Instantiate(canvasGo);
    auto* node = root->transform().children().at(0);
    for (int i = 0; i < 3; ++i)
        GameObject::CreateWith<RectTransform>("C" + std::to_string(i), node->gameObject().shared_from_this());
    auto grid = node->gameObject().GetComponent<GridLayoutGroup>();
    ASSERT_TRUE(grid);
    grid->cellSize = {10, 10};
    // Steps the player without moving the clock, as the layout pass needs no game time.
    player->Step();  // the layout pass
    auto g = grid->ComputeGrid();
    EXPECT_EQ(g.cellsPerMainAxis, INT_MAX);  // far more cells fit than an int holds
    // Three children need three columns, not INT_MAX. Rounding 3 / INT_MAX up as (3 + INT_MAX - 1)
    // / INT_MAX would overflow an int.
    EXPECT_EQ(g.columns, 3);
    EXPECT_EQ(g.rows, 1);
    // An infinite or NaN position would spread to whatever is computed from it.
    for (Transform* c : node->children()) EXPECT_TRUE(std::isfinite(dynamic_cast<RectTransform*>(c)->anchoredPosition().x));
}

}  // namespace
}  // namespace kz9::test
