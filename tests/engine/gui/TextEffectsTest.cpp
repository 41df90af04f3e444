// The text mesh effects as tables of input quads and output vertices: each test builds a text with
// the built-in font (fontSize 20: 10 units per character, 20 per line), reads its plain mesh, then
// the mesh with the effect on the same object.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <set>
#include <vector>

#include "engine/console/Console.h"
#include "engine/core/World.h"
#include "engine/gui/GuiFixture.h"
#include "engine/gui/Image.h"
#include "engine/gui/Text.h"
#include "engine/gui/TextEffects.h"

namespace kz9::test {
namespace {

using namespace engine;

// Midpoint of quad c from its opposite corners, vertices 4c and 4c + 2: quad 1 uses 4 and 6. There
// is no bounds check, so callers compare the mesh size with the expected count first.
glm::vec2 QuadCentre(const std::vector<UIVertex>& v, int c) {
    auto i = static_cast<std::size_t>(4 * c);
    return {(v[i].position.x + v[i + 2].position.x) * 0.5f, (v[i].position.y + v[i + 2].position.y) * 0.5f};
}

// Build is the core of these tests: it copies the plain mesh, adds effect E to the same object,
// lets setUp configure it, then reads the mesh again. The pair lets a test compare the result with
// the mesh the effect started from.
struct TextEffectsTest : GuiFixture {
    // A text of `size` with centred pivot.
    std::shared_ptr<Text> MakeText(const std::string& s, glm::vec2 size = {200, 200}) {
        auto go = Ui("Label", {0, 0}, size);
        auto t = go->AddComponent<Text>();
        t->set_fontSize(20);
        t->set_text(s);
        return t;
    }
    // Returns a copy, so the plain vertices outlive the rebuild that follows once an effect is
    // added.
    static std::vector<UIVertex> Verts(Text& t) { return t.mesh().vertices; }
    // The mesh without the effect, then with it.
    template <class E>
    std::pair<std::vector<UIVertex>, std::vector<UIVertex>> Build(Text& t, const std::function<void(E&)>& setUp = {}) {
        auto plain = Verts(t);
        auto e = t.gameObject().AddComponent<E>();
        // The default setUp is empty, and calling an empty std::function throws.
        if (setUp) setUp(*e);
        // setUp may write fields directly, which need not mark the mesh as stale; without this
        // call the old mesh could be returned.
        t.SetVerticesDirty();
        return {plain, Verts(t)};
    }
};

TEST_F(TextEffectsTest, VerticalTextTurnsLinesIntoColumns) {
    // 200 x 200, centred pivot: right to left the first column is at x 90, left to right at -90;
    // the first row at y 90; columns 20 apart (line spacing x font size), rows 20 x spacing apart.
    using D = TextVertical::TextDir;
    struct Case {
        const char* what;
        const char* text;
        D dir;
        float spacing;
        glm::vec2 size;
        std::vector<glm::vec2> centres;  // one per visible character
    };
    // A newline has a quad and a row of its own: "ab\ncd\ne" gives seven centres, the third being
    // the newline at y 50. In the 45-high case the first row is at 22.5 - 10 = 12.5 and the third
    // at -27.5, below the rectangle's edge at -22.5, so rows are not cut off there.
    const Case cases[] = {
        {"three lines right to left: line 0 rightmost", "ab\ncd\ne", D::从右到左, 1, {200, 200},
         {{90, 90}, {90, 70}, {90, 50}, {70, 90}, {70, 70}, {70, 50}, {50, 90}}},
        {"left to right", "ab\nc", D::从左到右, 1, {200, 200}, {{-90, 90}, {-90, 70}, {-90, 50}, {-70, 90}}},
        {"spacing in font sizes", "abc", D::从右到左, 1.5f, {200, 200}, {{90, 90}, {90, 60}, {90, 30}}},
        {"spaces keep their row", "a b", D::从右到左, 1, {200, 200}, {{90, 90}, {90, 70}, {90, 50}}},
        {"rich-text tags take no row", "<b>a</b><color=red>b</color>", D::从右到左, 1, {200, 200}, {{90, 90}, {90, 70}}},
        // Only two lines fit in 45 units: the third line has no quads and nothing is read past them.
        {"truncated lines have no quads", "ab\ncd\nef", D::从右到左, 1, {200, 45},
         {{90, 12.5f}, {90, -7.5f}, {90, -27.5f}, {70, 12.5f}, {70, -7.5f}, {70, -27.5f}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto t = MakeText(c.text, c.size);
        auto [plain, out] = Build<TextVertical>(*t, [&](TextVertical& v) { v.textDir = c.dir; v.spacing = c.spacing; });
        // The effect must move quads without adding or dropping any; the two size checks also
        // guard the indexing below.
        ASSERT_EQ(out.size(), plain.size());
        ASSERT_EQ(out.size(), 4 * c.centres.size());
        for (std::size_t i = 0; i < c.centres.size(); ++i) {
            auto got = QuadCentre(out, static_cast<int>(i));
            EXPECT_NEAR(got.x, c.centres[i].x, 1e-3) << "character " << i;
            EXPECT_NEAR(got.y, c.centres[i].y, 1e-3) << "character " << i;
            // Size and orientation kept.
            auto k = 4 * i;
            // Signed differences, so a mirrored character fails as well as a resized one.
            EXPECT_FLOAT_EQ(out[k + 1].position.x - out[k].position.x, plain[k + 1].position.x - plain[k].position.x);
            EXPECT_FLOAT_EQ(out[k].position.y - out[k + 3].position.y, plain[k].position.y - plain[k + 3].position.y);
        }
        DestroyImmediate(t->gameObject().shared_from_this());
    }
}

// The blend runs over the height of the whole mesh, not per line or character: halfway up, red is
// 100, blue 100 and alpha 155. Green is the same in both colours.
TEST_F(TextEffectsTest, GradientRunsFromBottomToTopColour) {
    auto t = MakeText("ab\ncd");
    auto [plain, out] = Build<TextGradient>(*t, [](TextGradient& g) {
        g.SetTopColor({200, 100, 0, 255});
        g.SetBottomColor({0, 100, 200, 55});
    });
    ASSERT_EQ(out.size(), plain.size());
    auto [lo, hi] = std::minmax_element(out.begin(), out.end(), [](auto& a, auto& b) { return a.position.y < b.position.y; });
    EXPECT_EQ(hi->color, Color32(200, 100, 0, 255));
    EXPECT_EQ(lo->color, Color32(0, 100, 200, 55));
    const float range = hi->position.y - lo->position.y;
    for (auto& v : out) {
        const float f = (v.position.y - lo->position.y) / range;
        EXPECT_NEAR(v.color.r, 200 * f, 1.01);
        EXPECT_NEAR(v.color.b, 200 - 200 * f, 1.01);
        EXPECT_NEAR(v.color.a, 55 + 200 * f, 1.01);
    }
}

// With zero height the blend factor would be 0 / 0, so this case has its own result. An Image of
// height 0 provides such a mesh.
TEST_F(TextEffectsTest, GradientOnAFlatMeshGivesTheTopColour) {
    auto go = Ui("Line", {0, 0}, {100, 0});
    auto img = go->AddComponent<Image>();
    auto g = go->AddComponent<TextGradient>();
    g->SetTopColor({1, 2, 3, 4});
    for (auto& v : img->mesh().vertices) EXPECT_EQ(v.color, Color32(1, 2, 3, 4));
}

// Copies go to the whole-number offsets from -distance to distance on both axes, leaving out (0,
// 0): (1, 1) gives 3 x 3 - 1 = 8. A distance of 2.5 gives 1, 2 and also 2.5 on either side, so
// six.
TEST_F(TextEffectsTest, OutlineCopiesAndOffsets) {
    struct Case {
        const char* what;
        glm::vec2 distance;
        std::set<std::pair<float, float>> offsets;
    };
    const Case cases[] = {
        {"default: eight around", {1, 1}, {{-1, -1}, {-1, 0}, {-1, 1}, {0, -1}, {0, 1}, {1, -1}, {1, 0}, {1, 1}}},
        {"above and below", {0, 1}, {{0, -1}, {0, 1}}},
        {"a fraction adds the distance itself", {2.5f, 0}, {{-2.5f, 0}, {-2, 0}, {-1, 0}, {1, 0}, {2, 0}, {2.5f, 0}}},
        {"negative distances count by size", {-1, 0}, {{-1, 0}, {1, 0}}},
        {"no distance, no copies", {0, 0}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto t = MakeText("ab");
        // Half-transparent text shows that the copies keep the effect colour's own alpha: they are
        // still expected at 255.
        t->set_color(Color(1, 1, 1, 0.5f));
        auto [plain, out] = Build<CustomOutline>(*t, [&](CustomOutline& o) { o.effectDistance = c.distance; });
        std::vector<int> idx;
        // The outline outputs loose triangles, not shared quads, so the plain mesh is expanded in
        // the same corner order: the 8 vertices of "ab" become a stream of 12.
        for (int q = 0; q < static_cast<int>(plain.size()) / 4; ++q)
            for (int k : {0, 1, 2, 2, 3, 0}) idx.push_back(4 * q + k);
        std::vector<UIVertex> stream;
        for (int i : idx) stream.push_back(plain[static_cast<std::size_t>(i)]);
        // With eight copies that is 12 x 9 = 108. With none, the stream itself is still expected:
        // 12 vertices, not 8.
        ASSERT_EQ(out.size(), stream.size() * (c.offsets.size() + 1));
        // Each copy in turn: the stream moved by one offset, in the effect colour.
        std::set<std::pair<float, float>> seen;
        for (std::size_t k = 0; k < c.offsets.size(); ++k) {
            // Copy k is one block of stream.size() vertices; its first vertex gives the offset
            // that the rest of the block must share.
            const auto& first = out[k * stream.size()];
            std::pair<float, float> off{first.position.x - stream[0].position.x, first.position.y - stream[0].position.y};
            seen.insert(off);
            for (std::size_t i = 0; i < stream.size(); ++i) {
                const auto& v = out[k * stream.size() + i];
                EXPECT_FLOAT_EQ(v.position.x - stream[i].position.x, off.first);
                EXPECT_FLOAT_EQ(v.position.y - stream[i].position.y, off.second);
                EXPECT_EQ(v.color, Color32(255, 0, 0, 255));
            }
        }
        // The copies may come in any order. As there are as many blocks as expected offsets, equal
        // sets also rule out a repeated one.
        EXPECT_EQ(seen, c.offsets);
        // The text itself last, unchanged.
        for (std::size_t i = 0; i < stream.size(); ++i) {
            // Triangles are drawn in order, so the text has to follow its copies or they would
            // cover it.
            EXPECT_EQ(out[c.offsets.size() * stream.size() + i].position, stream[i].position);
            EXPECT_EQ(out[c.offsets.size() * stream.size() + i].color, stream[i].color);
        }
        DestroyImmediate(t->gameObject().shared_from_this());
    }
}

TEST_F(TextEffectsTest, OutlineWithGraphicAlphaTakesEachVertexColour) {
    auto t = MakeText("a");
    t->set_color(Color(1, 1, 1, 0.5f));
    auto [plain, out] = Build<CustomOutline>(*t, [](CustomOutline& o) {
        o.effectColor = Color(1, 0.5f, 0, 1);
        o.useGraphicAlpha = true;
    });
    // One character is 6 stream vertices, and the default distance gives eight copies plus the
    // text.
    ASSERT_EQ(out.size(), 6u * 9);
    EXPECT_EQ(out[0].color, Color32(255, 128, 0, 128));  // (255, 128, 0, 255) x (255, 255, 255, 128) / 255
    EXPECT_EQ(out.back().color, Color32(255, 255, 255, 128));  // the text keeps its own
}

TEST_F(TextEffectsTest, OutlineCapsHugeAndRefusesNaNDistances) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        glm::vec2 distance;
        const char* warning;
    };
    // A distance of 1e9 would ask for about (2e9 + 1) squared copies. The last case mixes a huge
    // value with NaN, and the NaN warning has to appear there too.
    const Case cases[] = {{{1e9f, 1e9f}, "exceed 65000"}, {{nan, 1}, "not a number"}, {{1e30f, nan}, "not a number"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.warning);
        // Removes the previous case's warnings, which could otherwise satisfy the Contains check.
        Console::Clear();
        auto t = MakeText("abcdefghij");
        auto [plain, out] = Build<CustomOutline>(*t, [&](CustomOutline& o) { o.effectDistance = c.distance; });
        EXPECT_LE(out.size(), CustomOutline::kMaxVertices);
        EXPECT_GE(out.size(), 60u);  // the text itself stays
        for (auto& v : out) EXPECT_FALSE(std::isnan(v.position.x) || std::isnan(v.position.y));
        EXPECT_TRUE(Console::Contains(LogChannel::Warning, c.warning));
        DestroyImmediate(t->gameObject().shared_from_this());
    }
}

// The index is not reset on a new line and the newline uses one, so "e" is character 5 and moves 5
// x 2 = 10.
TEST_F(TextEffectsTest, SpacingMovesEachCharacterOverTheWholeText) {
    // Character c moves right by c x spacing, whatever its line.
    auto t = MakeText("abcd\nef");
    auto [plain, out] = Build<TextSpacing>(*t, [](TextSpacing& s) { s._textSpacing = 2; });
    ASSERT_EQ(out.size(), plain.size());
    const float moved[] = {0, 2, 4, 6, 8, 10, 12};  // line 0: a b c d \n; line 1: e f
    ASSERT_EQ(out.size(), 4 * std::size(moved));
    for (std::size_t c = 0; c < std::size(moved); ++c)
        for (std::size_t k = 0; k < 4; ++k) {
            EXPECT_FLOAT_EQ(out[4 * c + k].position.x - plain[4 * c + k].position.x, moved[c]) << c;
            EXPECT_FLOAT_EQ(out[4 * c + k].position.y, plain[4 * c + k].position.y) << c;
        }
}

TEST_F(TextEffectsTest, InactiveEffectsLeaveTheMeshUnchanged) {
    struct Case {
        const char* what;
        std::function<void(GameObject&)> add;
    };
    const Case cases[] = {
        {"TextVertical", [](GameObject& go) { go.AddComponent<TextVertical>()->set_enabled(false); }},
        {"TextGradient", [](GameObject& go) { go.AddComponent<TextGradient>()->set_enabled(false); }},
        {"CustomOutline", [](GameObject& go) { go.AddComponent<CustomOutline>()->set_enabled(false); }},
        {"TextSpacing", [](GameObject& go) { go.AddComponent<TextSpacing>()->set_enabled(false); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto t = MakeText("ab\ncd");
        auto plain = Verts(*t);
        c.add(t->gameObject());
        // Forces a rebuild with the disabled effect attached; otherwise the comparison could be
        // with the earlier mesh.
        t->SetVerticesDirty();
        auto out = Verts(*t);
        // "ab\ncd" has 5 quads, so 20 vertices; an outline that merely converted them to triangles
        // would already give 30.
        ASSERT_EQ(out.size(), plain.size());
        for (std::size_t i = 0; i < out.size(); ++i) {
            EXPECT_EQ(out[i].position, plain[i].position);
            EXPECT_EQ(out[i].color, plain[i].color);
        }
        DestroyImmediate(t->gameObject().shared_from_this());
    }
}

// Stacks the four effects on one text with zero vertices, where there is no lowest or highest
// vertex to find and no first quad to read.
TEST_F(TextEffectsTest, EmptyTextIsLeftEmpty) {
    auto t = MakeText("");
    auto go = t->gameObject().shared_from_this();
    go->AddComponent<TextVertical>();
    go->AddComponent<TextGradient>();
    go->AddComponent<CustomOutline>();
    go->AddComponent<TextSpacing>();
    EXPECT_TRUE(Verts(*t).empty());
}

}  // namespace
}  // namespace kz9::test
