// The layout widgets as template kinds: export, template kind and UI clone agree with each field
// table, and a template wires the references between them.
#include <gtest/gtest.h>

#include "engine/assets/Template.h"
#include "engine/gui/FieldTableCheck.h"
#include "engine/gui/UiClone.h"
#include "ui/layout/AutoSizeGridLayoutGroup.h"
#include "ui/layout/ChildScrollRect.h"
#include "ui/layout/MultiFuncDropdown.h"
#include "ui/layout/UIWorldPosAndSize.h"

namespace kz9::test {
namespace {

using namespace engine;

using LayoutKindsTest = FieldTableTest;

TEST_F(LayoutKindsTest, ExportTemplateKindAndCloneAgree) {
    CheckKind<AutoSizeGridLayoutGroup>("AutoSizeGridLayoutGroup", "AutoSizeGridLayoutGroup");
    CheckKind<ChildScrollRect>("ChildScrollRect", "ChildScrollRect");
    CheckKind<MultiFuncDropdown>("MultiFuncDropdown", "MultiFuncDropdown");
    CheckKind<UIWorldPosAndSize>("UIWorldPosAndSize", "UIWorldPosAndSize");
}

TEST_F(LayoutKindsTest, TemplateWiresTheParentScrollAndTheCloneKeepsItInside) {
    // Reference paths start at the object that holds the component. Content is a direct child of
    // Page, while from List the path ../.. climbs to Content and then to Page, where the
    // ScrollRect sits.
    const char* page = R"({"name": "Page", "rect": {"sizeDelta": [400, 400]},
        "components": [{"kind": "Image"}, {"kind": "ScrollRect", "settings": {"content": "Content"}}],
        "children": [{"name": "Content", "rect": {"sizeDelta": [400, 1200]}, "children": [
            {"name": "List", "rect": {"sizeDelta": [400, 200]},
             "components": [{"kind": "ChildScrollRect", "settings": {"ParentScroll": "../..", "vertical": false}},
                            {"kind": "AutoSizeGridLayoutGroup", "settings": {"CellValueArray": [30, 50], "Type": 1}}]}]}]})";
    auto root = Template::Parse(page, "page")->Instantiate(canvasGo);
    auto list = root->transform().Find("Content/List");
    ASSERT_NE(list, nullptr);
    auto child = list->gameObject().GetComponent<ChildScrollRect>();
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->ParentScroll, root->GetComponent<ScrollRect>());
    EXPECT_FALSE(child->vertical);
    EXPECT_EQ(list->gameObject().GetComponent<AutoSizeGridLayoutGroup>()->CellValueArray, (std::vector<float>{30, 50}));

    // Had the clone copied the reference as it stood, the copied list would still point at the
    // ScrollRect of the original page. The check below therefore compares with the component on
    // the copy's own root.
    auto copy = CloneUiTree(*root, canvasGo);
    auto copied = copy->transform().Find("Content/List")->gameObject().GetComponent<ChildScrollRect>();
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->ParentScroll, copy->GetComponent<ScrollRect>());  // the copy's own page
    // The clone made the exact kind, not its base.
    EXPECT_EQ(copy->transform().Find("Content/List")->gameObject().GetComponent<ScrollRect>(), copied);
}

TEST_F(LayoutKindsTest, BadSettingsFailWithTheirName) {
    struct Case {
        const char* component;
        const char* error;
    };
    // Each row pairs one component with a fragment its error must contain. The rows cover a wrong
    // element inside an array, a number in place of an array, two public fields that are not
    // settings (AllLen and toggleListNum), and a number too large for the int mask.
    const Case cases[] = {
        {R"({"kind": "AutoSizeGridLayoutGroup", "settings": {"CellValueArray": [1, "x"]}})", "\"CellValueArray\""},
        {R"({"kind": "AutoSizeGridLayoutGroup", "settings": {"CellValueArray": 3}})", "expected an array of numbers"},
        {R"({"kind": "AutoSizeGridLayoutGroup", "settings": {"AllLen": 3}})", "unknown setting \"AllLen\""},
        {R"({"kind": "MultiFuncDropdown", "settings": {"toggleListNum": 3}})", "unknown setting \"toggleListNum\""},
        {R"({"kind": "MultiFuncDropdown", "settings": {"SelectIndexBitMark": 1e20}})", "out of range"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.component);
        // Parsing stays outside the try block: the text is well-formed JSON, and the bad setting
        // is expected to be refused at Instantiate. An exception from Parse would fail the test
        // instead of counting as the expected error.
        auto t = Template::Parse(std::string(R"({"rect": {}, "components": [)") + c.component + "]}", "bad");
        try {
            t->Instantiate(canvasGo);
            // Reached when Instantiate throws nothing. Without this line a setting that was
            // silently accepted would let the row pass.
            ADD_FAILURE() << "accepted";
        } catch (const std::runtime_error& e) {
            // Throwing is not enough, since the message has to name the problem. On a mismatch the
            // full message is printed beside the component from SCOPED_TRACE.
            EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos) << e.what();
        }
    }
}

}  // namespace
}  // namespace kz9::test
