/*
 * Drives the UI controls through the fixture's event system and through their setters, and checks
 * that value, notifications and visuals stay in step. A test builds a small object tree with Ui,
 * adds the control, and connects the parts it needs, such as a fill rectangle or a caption, by
 * hand. Delegates that capture locals by reference record the notifications. Pointer positions are
 * worked out from the objects' rectangles, so the sizes given to Ui determine the expected
 * numbers.
 */
#include <gtest/gtest.h>

#include "engine/gui/Button.h"
#include "engine/gui/Dropdown.h"
#include "engine/gui/GuiFixture.h"
#include "engine/gui/Image.h"
#include "engine/gui/InputField.h"
#include "engine/gui/ScrollRect.h"
#include "engine/gui/Slider.h"
#include "engine/gui/Text.h"
#include "engine/gui/Toggle.h"
#include "engine/gui/ToggleGroup.h"

namespace kz9::test {
namespace {

using namespace engine;

using ControlsTest = GuiFixture;

TEST_F(ControlsTest, ButtonClicksOnlyWhileInteractable) {
    auto go = Ui("Btn");
    // The Image gives the pointer a graphic to hit; the click is aimed at a position, not at the
    // button itself.
    go->AddComponent<Image>();
    auto b = go->AddComponent<Button>();
    int clicks = 0;
    b->onClick += Delegate<void()>([&] { ++clicks; });
    events->Click(Centre(*go));
    EXPECT_EQ(clicks, 1);
    b->set_interactable(false);
    events->Click(Centre(*go));
    EXPECT_EQ(clicks, 1);
}

TEST_F(ControlsTest, SliderClampsNotifiesAndFollowsThePointer) {
    auto go = Ui("Slider", {0, 0}, {400, 40});
    go->AddComponent<Image>();
    auto area = Ui("Fill Area", {0, 0}, {0, 0}, go);
    // The area is created with no size. Stretching it over the 400-wide slider makes the fill's
    // anchors fractions of those 400 units.
    RectOf(*area)->Stretch();
    auto fill = Ui("Fill", {0, 0}, {0, 0}, area);
    auto s = go->AddComponent<Slider>();
    s->fillRect = RectOf(*fill);
    std::vector<float> seen;
    s->onValueChanged += Delegate<void(float)>([&](float v) { seen.push_back(v); });

    s->set_value(0.25f);
    EXPECT_EQ(RectOf(*fill)->anchorMax().x, 0.25f);
    // 7 is clamped to the top of the range, and the event carries the clamped 1, not the 7 passed
    // in.
    s->set_value(7.f);
    EXPECT_EQ(s->value(), 1.f);
    s->set_value(1.f);  // unchanged: no event
    s->SetValueWithoutNotify(0.5f);
    // Checked before the pointer input below, because moving the slider by pointer changes its
    // value as well.
    EXPECT_EQ(seen, (std::vector<float>{0.25f, 1.f}));

    // A press three quarters along the bar.
    glm::vec2 left = glm::vec2(RectOf(*area)->GetWorldCorners()[0]);
    // Corner 0 is the bottom left, so 300 of 400 units gives 0.75 and the move to 100 gives 0.25.
    // The 20 is half the bar's height.
    events->PointerDown(-1, left + glm::vec2(300, 20));
    EXPECT_NEAR(s->value(), 0.75f, 1e-4);
    events->PointerMove(-1, left + glm::vec2(100, 20));
    EXPECT_NEAR(s->value(), 0.25f, 1e-4);
    events->PointerUp(-1, left + glm::vec2(100, 20));
}

TEST_F(ControlsTest, ToggleGroupKeepsOneOn) {
    auto groupGo = Ui("Group");
    auto group = groupGo->AddComponent<ToggleGroup>();
    std::vector<std::shared_ptr<Toggle>> t;
    for (int i = 0; i < 3; ++i) {
        // Toggles 100 wide are placed 120 apart, so they don't overlap and each click reaches just
        // one.
        auto go = Ui("T" + std::to_string(i), {i * 120.f, 0}, {100, 100}, groupGo);
        go->AddComponent<Image>();
        t.push_back(go->AddComponent<Toggle>());
        t.back()->set_group(group);
    }
    t[0]->set_isOn(true);
    events->Click(Centre(t[2]->gameObject()));
    EXPECT_FALSE(t[0]->isOn());
    EXPECT_TRUE(t[2]->isOn());
    events->Click(Centre(t[2]->gameObject()));  // the last one on cannot be switched off
    EXPECT_TRUE(t[2]->isOn());
    group->allowSwitchOff = true;
    events->Click(Centre(t[2]->gameObject()));
    EXPECT_FALSE(group->AnyTogglesOn());
}

TEST_F(ControlsTest, DropdownBuildsItsListFromTheTemplate) {
    auto dd = Ui("Dropdown", {0, 0}, {300, 60});
    dd->AddComponent<Image>();
    auto caption = Ui("Label", {0, 0}, {300, 60}, dd)->AddComponent<Text>();
    auto tmpl = Ui("Template", {0, -200}, {300, 300}, dd);
    auto content = Ui("Content", {0, 0}, {300, 300}, Ui("Viewport", {0, 0}, {300, 300}, tmpl));
    auto item = Ui("Item", {0, 120}, {300, 50}, content);
    item->AddComponent<Image>();
    auto check = Ui("Check", {0, 0}, {20, 20}, item)->AddComponent<Image>();
    Ui("Item Label", {0, 0}, {200, 50}, item)->AddComponent<Text>();
    auto itemToggle = item->AddComponent<Toggle>();
    // The template's toggle refers to an object inside the template, which lets the test check
    // that a copied item refers to its own copy instead.
    itemToggle->graphic = check;
    tmpl->SetActive(false);

    auto d = dd->AddComponent<Dropdown>();
    d->templateRect = RectOf(*tmpl);
    d->captionText = caption;
    d->AddOptions({"Low", "Mid", "High"});
    // The value starts at 0, so adding options is enough to show the first one in the caption.
    EXPECT_EQ(caption->text(), "Low");
    int changed = -1;
    d->onValueChanged += Delegate<void(int)>([&](int v) { changed = v; });

    events->Click(Centre(*dd));
    ASSERT_TRUE(d->IsExpanded());
    Transform* c = dd->transform().Find("Dropdown List/Viewport/Content");
    ASSERT_NE(c, nullptr);
    // Three options plus the inactive original item make 4 children. Option i therefore sits at
    // child i + 1: "Mid", option 1, is child 2.
    ASSERT_EQ(c->childCount(), 4);
    EXPECT_FALSE(c->GetChild(0).gameObject().activeSelf());
    auto& second = c->GetChild(2).gameObject();
    EXPECT_TRUE(second.activeSelf());
    EXPECT_EQ(second.GetComponentInChildren<Text>()->text(), "Mid");
    auto secondToggle = second.GetComponent<Toggle>();
    EXPECT_NE(secondToggle->graphic, check);  // the copy points at its own check mark
    // Child 1 is "Low", the current value, so its toggle is already on when the list opens.
    EXPECT_TRUE(c->GetChild(1).gameObject().GetComponent<Toggle>()->isOn());

    // Switching an item on is the choice itself: it sets the value, notifies, updates the caption
    // and closes the list. The item references taken above are not used after this.
    secondToggle->set_isOn(true);
    EXPECT_EQ(d->value(), 1);
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(caption->text(), "Mid");
    EXPECT_FALSE(d->IsExpanded());
    EXPECT_TRUE(tmpl->transform().Find("Viewport/Content/Item") != nullptr);  // the template is untouched
}

TEST_F(ControlsTest, InputFieldValidatesEachCharacter) {
    auto go = Ui("Input", {0, 0}, {300, 50});
    auto label = Ui("Text", {0, 0}, {300, 50}, go)->AddComponent<Text>();
    auto f = go->AddComponent<InputField>();
    f->textComponent = label;
    std::vector<std::string> changes;
    f->onValueChanged += Delegate<void(const std::string&)>([&](const std::string& s) { changes.push_back(s); });

    f->contentType = InputField::ContentType::IntegerNumber;
    // The first minus is accepted because it leads the number; the letter and the later minus are
    // dropped, leaving "-12".
    f->AppendText("-1a2-");
    EXPECT_EQ(f->text(), "-12");
    f->contentType = InputField::ContentType::Standard;
    f->onValidateInput = InputField::Validator([](const std::string&, int, char32_t c) -> char32_t {
        return c > 0xFFFF ? U'\0' : c;  // refuse characters outside the basic plane
    });
    // The four escaped bytes are one UTF-8 character, 0x1F600. The validator sees it whole, finds
    // it above 0xFFFF and returns zero, which drops it while x and y stay.
    f->AppendText("x\xF0\x9F\x98\x80y");
    EXPECT_EQ(f->text(), "-12xy");
    EXPECT_EQ(label->text(), "-12xy");
    // "-12xy" has 5 characters, so a limit of 6 lets in only the "a" of "abc".
    f->characterLimit = 6;
    f->AppendText("abc");
    EXPECT_EQ(f->text(), "-12xya");
    f->ProcessBackspace();
    EXPECT_EQ(f->text(), "-12xy");
    // One notification per call that changed the text, not one per character.
    EXPECT_EQ(changes, (std::vector<std::string>{"-12", "-12xy", "-12xya", "-12xy"}));
}

TEST_F(ControlsTest, ScrollViewDragMovesContentWithinTheViewport) {
    auto view = Ui("Scroll", {0, 0}, {200, 200});
    view->AddComponent<Image>();
    auto content = Ui("Content", {0, 0}, {200, 600}, view);
    auto* c = RectOf(*content);
    // With anchors and pivot at the top centre, anchoredPosition.y is simply the distance
    // scrolled, 0 at the top.
    c->set_anchorMin({0.5f, 1});
    c->set_anchorMax({0.5f, 1});
    c->set_pivot({0.5f, 1});
    c->set_anchoredPosition({0, 0});
    auto s = view->AddComponent<ScrollRect>();
    s->content = c;
    s->horizontal = false;
    s->movementType = ScrollRect::MovementType::Clamped;
    int changes = 0;
    s->onValueChanged += Delegate<void(glm::vec2)>([&](glm::vec2) { ++changes; });

    glm::vec2 p = Centre(*view);
    events->Drag(p, p + glm::vec2(50, 150));
    EXPECT_EQ(c->anchoredPosition(), glm::vec2(0, 150));  // up by the drag, not sideways
    EXPECT_GT(changes, 0);
    events->Drag(p, p + glm::vec2(0, 190));
    EXPECT_EQ(c->anchoredPosition(), glm::vec2(0, 340));
    events->Drag(p, p + glm::vec2(0, 190));  // clamped: the content's bottom meets the view's
    // 340 + 190 would be 530, but the content can move only 600 - 200 = 400. At that end the
    // normalized y is 0.
    EXPECT_EQ(c->anchoredPosition(), glm::vec2(0, 400));
    EXPECT_NEAR(s->normalizedPosition().y, 0.f, 1e-4);
}

}  // namespace
}  // namespace kz9::test
