/*
 * Checks the text and image helpers of DefaultUI, from C++ and from Lua. The fixture puts fresh
 * fonts into CommonVar before each test, the C++ tests build objects under a Ui() parent and read
 * their components back, and the Lua test does much the same through asserts inside a script.
 * SetTextStyle runs over a table of colour strings, so another colour form needs just another row.
 */
#include <gtest/gtest.h>

#include "base/CommonVar.h"
#include "engine/graphics/Font.h"
#include "engine/gui/GuiFixture.h"
#include "engine/gui/Image.h"
#include "engine/gui/Text.h"
#include "engine/lua/LuaState.h"
#include "ui/layout/DefaultUI.h"

namespace kz9::test {
namespace {

using namespace engine;

// The fonts are shared static state, so they are installed after the base SetUp and released
// before the base TearDown. They are two distinct objects, which lets a pointer comparison tell
// title text from ordinary text.
class DefaultUITest : public GuiFixture {
protected:
    void SetUp() override {
        GuiFixture::SetUp();
        CommonVar::GameFont = std::make_shared<Font>();
        CommonVar::TitleFont = std::make_shared<Font>();
    }
    void TearDown() override {
        CommonVar::GameFont.reset();
        CommonVar::TitleFont.reset();
        GuiFixture::TearDown();
    }
};

TEST_F(DefaultUITest, CreatesTextsWithTheGameFont) {
    auto parent = Ui("Panel", {30, 40}, {300, 300});
    // With the parent scaled by 2, a child that kept its world size would end up with a local
    // scale of 0.5. The checks for local position 0 and local scale 1 rely on this to tell the two
    // ways of parenting apart.
    RectOf(*parent)->set_localScale({2, 2, 1});
    auto text = DefaultUI::CreateText(*parent, 24);
    auto& go = text->gameObject();
    EXPECT_EQ(go.name(), "Text");
    EXPECT_EQ(go.transform().parent(), &parent->transform());
    EXPECT_EQ(go.layer(), DefaultUI::kUiLayer);
    EXPECT_EQ(go.transform().localPosition(), glm::vec3(0));
    EXPECT_EQ(go.transform().localScale(), glm::vec3(1));
    EXPECT_EQ(RectOf(go)->sizeDelta(), glm::vec2(200, 42));
    EXPECT_EQ(text->text(), "New Text");
    EXPECT_EQ(text->fontSize(), 24);
    EXPECT_FALSE(text->raycastTarget);
    EXPECT_FALSE(text->supportRichText());
    EXPECT_EQ(text->verticalOverflow(), VerticalWrapMode::Overflow);
    EXPECT_EQ(text->alignment(), TextAnchor::MiddleCenter);
    EXPECT_EQ(text->font(), CommonVar::GameFont);
    EXPECT_EQ(text->color(), Color::white());

    auto image = DefaultUI::CreateImage(*parent, "atlas", "sprite");
    EXPECT_EQ(image->gameObject().name(), "Image");
    EXPECT_EQ(image->gameObject().transform().parent(), &parent->transform());
    EXPECT_FALSE(image->raycastTarget);
    EXPECT_EQ(image->gameObject().transform().localScale(), glm::vec3(1));  // not its world placement
}

TEST_F(DefaultUITest, SetTextStyleReachesInactiveTextsAndParsesColours) {
    struct Case {
        const char* colour;
        bool title;
        Color expected;
    };
    // Short hex forms double each digit: #0f08 reads as 00 ff 00 88, so its alpha is 136 / 255,
    // about 0.533.
    const Case cases[] = {
        {"#ff0000", false, {1, 0, 0, 1}},
        {"#0f08", true, {0, 1, 0, 0x88 / 255.f}},
        {"blue", false, {0, 0, 1, 1}},
        {"not a colour", false, Color::white()},  // the default text values
        {"", true, {0.5f, 0.5f, 0.5f, 1}},  // a title keeps its colour
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.colour);
        auto root = Ui("Root");
        auto a = DefaultUI::CreateText(*root, 10);
        auto hidden = Ui("Hidden", {0, 0}, {10, 10}, root);
        auto b = DefaultUI::CreateText(*hidden, 10);
        hidden->SetActive(false);
        // Grey differs from the white of a new text, so the title row can show that a colour was
        // kept and the unparsable row that it was really set back to white.
        a->set_color({0.5f, 0.5f, 0.5f, 1});
        b->set_color({0.5f, 0.5f, 0.5f, 1});
        DefaultUI::SetTextStyle(*root, c.colour, 33, c.title);
        for (auto& t : {a, b}) {
            EXPECT_EQ(t->fontSize(), 33);
            EXPECT_EQ(t->font(), c.title ? CommonVar::TitleFont : CommonVar::GameFont);
            EXPECT_NEAR(t->color().r, c.expected.r, 1e-3);
            EXPECT_NEAR(t->color().g, c.expected.g, 1e-3);
            EXPECT_NEAR(t->color().b, c.expected.b, 1e-3);
            EXPECT_NEAR(t->color().a, c.expected.a, 1e-3);
        }
        DestroyImmediate(root);
    }
}

TEST_F(DefaultUITest, ScriptsBuildTextsAndReadTheConstants) {
    LuaState lua;
    // The panel has to exist before the chunk runs, because the script looks it up by name.
    Ui("Panel");
    // A failed assert is a script error: DoString throws, and the test fails with its message.
    lua.DoString(R"(
        local t = DefaultUI.CreateText(Engine.GameObject.Find('Panel'), 18)
        DefaultUI.SetTextSizeAndColor(t, Engine.Color(1, 0, 0, 1), 21)
        assert(t.fontSize == 21, 'font size ' .. tostring(t.fontSize))
        assert(t.color.g == 0, 'colour')
        assert(t.text == 'New Text', t.text)
        assert(DefaultUI.defaultTextSize.x == 200)
        assert(math.abs(DefaultUI.s_PanelColor.a - 0.392) < 1e-6)
        assert(DefaultUI.TextDefaultFontSize == 20)
        assert(DefaultUI.CreateText(12).name == 'Text')
    )", "defaultui");
}

}  // namespace
}  // namespace kz9::test
