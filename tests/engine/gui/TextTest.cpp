/*
 * Checks text layout at two levels: TextGenerator alone, fed a string plus settings, and the Text
 * component that turns the same kind of result into a mesh. Each generator test populates a fresh
 * object and then reads back vertices, lines or characters, so Populate has to come before the
 * accessors. The expected numbers follow from the fixed cell of the built-in font, except in one
 * test that loads a real font through FreeType. The component test runs on a canvas from
 * GuiFixture and looks at how the mesh tracks text changes.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/graphics/Font.h"
#include "engine/gui/GuiFixture.h"
#include "engine/gui/Text.h"
#include "engine/gui/TextGenerator.h"

namespace kz9::test {
namespace {

using namespace engine;

// No font is set here, which selects the built-in one. With y pointing up and the top edge at 0,
// positions inside the rectangle have zero or negative y.
TextGenerationSettings Settings(glm::vec2 extents, TextAnchor anchor = TextAnchor::UpperLeft) {
    TextGenerationSettings s;
    s.fontSize = 20;  // built-in font: 10 units per character, 20 per line
    s.generationExtents = extents;
    s.pivot = {0, 1};  // rectangle from (0, 0) to the right and down
    s.textAnchor = anchor;
    return s;
}

// A character owns four consecutive vertices starting with the top-left one, so character 1 begins
// at vertex 4. The index is not range checked; the caller must know the quad exists.
float QuadLeft(const TextGenerator& g, int c) { return g.verts()[static_cast<std::size_t>(4 * c)].position.x; }
float QuadTop(const TextGenerator& g, int c) { return g.verts()[static_cast<std::size_t>(4 * c)].position.y; }

TEST(TextGeneratorTest, OneQuadPerCharacterInCornerOrder) {
    TextGenerator g;
    g.Populate("ab", Settings({200, 100}));
    ASSERT_EQ(g.verts().size(), 8u);
    const auto& v = g.verts();
    // top-left, top-right, bottom-right, bottom-left
    EXPECT_LT(v[0].position.x, v[1].position.x);
    EXPECT_EQ(v[0].position.y, v[1].position.y);
    EXPECT_EQ(v[1].position.x, v[2].position.x);
    EXPECT_GT(v[1].position.y, v[2].position.y);
    EXPECT_EQ(v[3].position.x, v[0].position.x);
    // Comparing two left edges gives the advance of one character, 10 units at size 20.
    EXPECT_FLOAT_EQ(QuadLeft(g, 1) - QuadLeft(g, 0), 10.f);
}

TEST(TextGeneratorTest, LineBreaksWrapAndTruncate) {
    struct Case {
        const char* what;
        const char* text;
        glm::vec2 extents;
        std::vector<int> lineStarts;
        int visible;
    };
    // Line starts are character indexes after CRLF has become one character, so "ab\r\ncd\nef" has
    // 8 characters and lines at 0, 3 and 6. At width 55 five characters fit, yet "aaa b" breaks
    // back to the space and the next line starts at 4. Height 45 holds two lines of 20, and the
    // third would need 60.
    const Case cases[] = {
        {"explicit breaks, CRLF counts once", "ab\r\ncd\nef", {200, 200}, {0, 3, 6}, 8},
        {"wraps at the last space", "aaa bbb ccc", {55, 200}, {0, 4, 8}, 11},
        {"a long word is cut", "abcdefgh", {35, 200}, {0, 3, 6}, 8},
        {"lines below the rectangle are dropped", "ab\ncd\nef", {200, 45}, {0, 3}, 6},
        {"ideographs break anywhere", "\xE4\xB8\x80\xE4\xB8\x80\xE4\xB8\x80", {45, 200}, {0, 2}, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TextGenerator g;
        g.Populate(c.text, Settings(c.extents));
        std::vector<int> starts;
        for (auto& l : g.lines()) starts.push_back(l.startCharIdx);
        EXPECT_EQ(starts, c.lineStarts);
        EXPECT_EQ(g.characterCountVisible(), c.visible);
        // Line breaks count as visible characters and own a quad too: "ab\ncd\n" gives 6
        // characters and 24 vertices.
        EXPECT_EQ(g.verts().size(), static_cast<std::size_t>(4 * c.visible));
    }
}

TEST(TextGeneratorTest, RichTextTagsAreRemovedAndColourTheirCharacters) {
    TextGenerator g;
    auto s = Settings({400, 100});
    g.Populate("a<color=#ff0000>b</color><b>c</b><nope>", s);
    EXPECT_EQ(EncodeUtf8(g.displayText()), "abc<nope>");
    // Twelve vertices cover a, b and c; vertex 4 opens the quad of b and vertex 8 that of c, which
    // must be white again after the closing tag.
    ASSERT_GE(g.verts().size(), 12u);
    EXPECT_EQ(g.verts()[4].color, Color32(255, 0, 0, 255));
    EXPECT_EQ(g.verts()[8].color, Color32(255, 255, 255, 255));

    // With rich text off the tags are plain characters, so "<b>x</b>" counts 8.
    s.richText = false;
    g.Populate("<b>x</b>", s);
    EXPECT_EQ(g.characterCountVisible(), 8);
}

TEST(TextGeneratorTest, AlignmentPlacesLinesInTheRectangle) {
    // Rectangle 200 x 100 from (0, 0) to (200, -100); "abcd" is 40 wide and 20 high.
    struct Case { TextAnchor anchor; float left, top; };
    // The free space is 160 by 80. Centring takes half of it, giving 80 and -40; the lower right
    // corner takes the whole, giving 160 and -80.
    const Case cases[] = {
        {TextAnchor::UpperLeft, 0, 0}, {TextAnchor::MiddleCenter, 80, -40}, {TextAnchor::LowerRight, 160, -80},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.anchor));
        TextGenerator g;
        g.Populate("abcd", Settings({200, 100}, c.anchor));
        EXPECT_FLOAT_EQ(QuadLeft(g, 0), c.left);
        EXPECT_FLOAT_EQ(g.lines()[0].topY, c.top);
    }
}

TEST(TextGeneratorTest, FontAssetMetricsComeFromFreeType) {
    const std::string path = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    if (!std::filesystem::exists(path)) GTEST_SKIP() << "no DejaVu font on this machine";
    auto font = Font::FromFile(path);
    EXPECT_FALSE(font->isBuiltin());
    auto w = font->Glyph(U'W', 40), i = font->Glyph(U'i', 40);
    EXPECT_GT(w.advance, i.advance * 2);  // proportional, unlike the built-in font
    auto s = Settings({1000, 100});
    s.font = font;
    s.fontSize = 40;
    TextGenerator g;
    g.Populate("Wi", s);
    // The second cursor must lie exactly one 'W' advance after the first, which ties the layout to
    // the metrics the font reports for the same size.
    EXPECT_FLOAT_EQ(g.characters()[1].cursorPos.x - g.characters()[0].cursorPos.x, w.advance);
    EXPECT_THROW(Font::FromMemory("broken", "not a font"), std::runtime_error);
}

using TextComponentTest = GuiFixture;

TEST_F(TextComponentTest, MeshFollowsTextAndModifiersRewriteIt) {
    auto go = Ui("Label", {0, 0}, {200, 40});
    auto text = go->AddComponent<Text>();
    text->set_fontSize(20);
    text->set_text("hey");
    // Three characters give 3 * 4 vertices and 3 * 6 indices, two triangles per quad.
    EXPECT_EQ(text->mesh().vertices.size(), 12u);
    EXPECT_EQ(text->mesh().indices.size(), 18u);
    text->set_text("hi");
    // A mesh kept from the previous text would still have 12 vertices here.
    EXPECT_EQ(text->mesh().vertices.size(), 8u);
    EXPECT_EQ(text->cachedTextGenerator().lineCount(), 1);
}

}  // namespace
}  // namespace kz9::test
