/*
 * Builds UI trees from JSON templates and checks both the finished objects and the errors for bad
 * input. Template::Parse yields a template, and Instantiate creates its nodes under the fixture's
 * canvas, applies rects and component settings, and connects references given as relative paths.
 * The first test fails on one tree, then builds its corrected twin on the same canvas and inspects
 * it. The second feeds small faulty templates and requires a telling message and an unchanged
 * canvas.
 */
#include <gtest/gtest.h>

#include "engine/assets/Template.h"
#include "engine/gui/Button.h"
#include "engine/gui/GuiFixture.h"
#include "engine/gui/Image.h"
#include "engine/gui/Slider.h"
#include "engine/gui/Text.h"
#include "engine/gui/Toggle.h"

namespace kz9::test {
namespace {

using namespace engine;

using UiTemplatesTest = GuiFixture;

TEST_F(UiTemplatesTest, KindsSettingsAndReferencesBuildAWorkingTree) {
    // The slider refers to a node built after it; the toggle to a child inside an inactive node.
    // The same tree twice: the label's rectangle first with a key rects do not have, then valid.
    auto panel = [](const std::string& labelRect) {
        // The raw string is closed around labelRect and opened again after it, so the caller's
        // JSON object lands in the template unescaped.
        return R"({
      "name": "Panel", "rect": {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
      "children": [
        {"name": "Bar", "rect": {"sizeDelta": [400, 40], "anchoredPosition": [0, -100]},
         "components": [{"kind": "Image", "settings": {"color": "#ff000080"}},
                        {"kind": "Slider", "settings": {"fillRect": "Area/Fill", "value": 0.5}}],
         "children": [{"name": "Area", "rect": {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
                       "children": [{"name": "Fill", "rect": {}}]}]},
        {"name": "Hidden", "active": false, "rect": {},
         "children": [{"name": "Check", "rect": {}, "components": [
                         {"kind": "Toggle", "settings": {"graphic": "Mark", "isOn": true}}],
                       "children": [{"name": "Mark", "rect": {}, "components": [{"kind": "Image"}]}]}]},
        {"name": "Label", "rect": )" + labelRect + R"(,
         "components": [{"kind": "Text", "settings": {"text": "hi", "fontSize": 30, "alignment": "MiddleCenter"}}]}
      ]})";
    };
    auto t = Template::Parse(panel(R"({"sizeDelta": [300, 50], "anchoredPosition3D": [0, 0, 0]})"), "panel");
    // Parse sits outside the assertion, so the unknown key has to surface in Instantiate. Label is
    // the last child, which means the failure comes with Bar and Hidden listed ahead of it.
    ASSERT_THROW(t->Instantiate(canvasGo), std::runtime_error);  // "anchoredPosition3D" is no rect key

    t = Template::Parse(panel(R"({"sizeDelta": [300, 50]})"), "panel");
    auto root = t->Instantiate(canvasGo);
    ASSERT_NE(root, nullptr);
    // Anchors from 0 to 1 with a zero sizeDelta stretch the panel over its parent, so it takes the
    // size of the canvas.
    EXPECT_EQ(RectOf(*root)->rect().size(), glm::vec2(1080, 1920));

    auto bar = root->transform().Find("Bar");
    auto slider = bar->gameObject().GetComponent<Slider>();
    ASSERT_NE(slider, nullptr);
    EXPECT_EQ(slider->value(), 0.5f);
    // The path "Area/Fill" is relative to the node that carries the slider, and the field must
    // hold that very node, not an equal one.
    ASSERT_EQ(slider->fillRect, dynamic_cast<RectTransform*>(bar->Find("Area/Fill")));
    // The slider drives the right anchor of its fill: value 0.5 puts it at 0.5. This works only if
    // the value takes effect on the resolved reference.
    EXPECT_EQ(slider->fillRect->anchorMax().x, 0.5f);
    // The last two hex digits are the alpha: 0x80 is 128, stored as 128 / 255.
    EXPECT_FLOAT_EQ(bar->gameObject().GetComponent<Image>()->color().a, 128 / 255.f);

    auto toggle = root->transform().Find("Hidden/Check")->gameObject().GetComponent<Toggle>();
    ASSERT_NE(toggle->graphic, nullptr);
    // The graphic is a component while Find returns a transform, so the two are compared through
    // the game object they share.
    EXPECT_EQ(&toggle->graphic->gameObject(), &root->transform().Find("Hidden/Check/Mark")->gameObject());
    EXPECT_TRUE(toggle->isOn());

    auto label = root->transform().Find("Label")->gameObject().GetComponent<Text>();
    EXPECT_EQ(label->text(), "hi");
    EXPECT_EQ(label->alignment(), TextAnchor::MiddleCenter);
}

TEST_F(UiTemplatesTest, BadSettingsNameTheProblem) {
    struct Case { const char* json; const char* fragment; };
    // One case each for an unknown key, a malformed colour, an enum number outside its range and a
    // vector with too few elements. The fragment is the part of the message that points to the
    // mistake.
    const Case cases[] = {
        {R"({"rect": {}, "components": [{"kind": "Text", "settings": {"fontSzie": 3}}]})", "fontSzie"},
        {R"({"rect": {}, "components": [{"kind": "Image", "settings": {"color": "#12"}}]})", "colour"},
        {R"({"rect": {}, "components": [{"kind": "Slider", "settings": {"direction": 9}}]})", "out of range"},
        {R"({"rect": {"pivot": [1]}})", "pivot"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        try {
            // Parsing and building share the try block, so a case passes whichever of the two
            // steps reports the problem.
            Template::Parse(c.json, "bad")->Instantiate(canvasGo);
            // This records a failure without leaving the loop, so the remaining cases still run.
            ADD_FAILURE() << "no error";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(c.fragment), std::string::npos) << e.what();
        }
    }
    // One count after the loop covers the four cases. No frame is stepped in between, so a failed
    // build must have removed its nodes from the canvas by the time the exception arrives.
    EXPECT_EQ(canvasGo->transform().childCount(), 0);  // nothing is left behind
}

}  // namespace
}  // namespace kz9::test
