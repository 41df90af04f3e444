// The text effects whose work is done by scripts: CommonMeshModify's callback, Underline with the
// demo's UnderlineMgr (its segments as a table), CustomTextMotion's manager calls, and the calls
// that must not happen once the app is quitting or the Lua state has closed.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "base/CommonVar.h"
#include "engine/assets/Asset.h"
#include "engine/assets/Template.h"
#include "engine/console/Console.h"
#include "engine/core/World.h"
#include "engine/gui/GuiFixture.h"
#include "engine/gui/CanvasGroup.h"
#include "engine/gui/Text.h"
#include "engine/gui/TextEffects.h"
#include "engine/gui/UiClone.h"
#include "engine/lua/LuaCall.h"
#include "scripting/MainLua.h"
#include "ui/text/CommonMeshModify.h"
#include "ui/text/Underline.h"

namespace kz9::test {
namespace {

using namespace engine;

// Gives an empty string when the file cannot be opened; StartHost checks for that, so a missing
// script fails with a clear message and not later inside Lua.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Runs each test with a real Lua host. IsQuitApp is static and outlives a test, so it is cleared
// on both sides. In TearDown the host goes first, because its own shutdown sets the flag again,
// and the flag is cleared after that. The null check is for tests that have already destroyed the
// host themselves.
struct ScriptTextEffectsTest : GuiFixture {
    void SetUp() override {
        GuiFixture::SetUp();
        CommonVar::IsQuitApp = false;
    }
    void TearDown() override {
        if (hostGo) DestroyImmediate(hostGo);
        CommonVar::IsQuitApp = false;
        GuiFixture::TearDown();
    }
    // The Lua host running `first`, with the demo's UnderlineMgr loaded.
    void StartHost(const std::string& first) {
        const std::string underline = ReadFile(KZ9_SOURCE_DIR "/examples/demo/scripts/Demo/UnderlineMgr.lua");
        ASSERT_FALSE(underline.empty());
        // The require line comes first, so UnderlineMgr already exists when the test's own chunk
        // runs and can replace its functions.
        const std::string chunk = "require 'Demo.UnderlineMgr'\n" + first;
        // Both modules have to be in LuaDic before MainLua is added, since the new component runs
        // First.FirstLua, which in turn requires Demo.UnderlineMgr.
        MainLua::LuaDic["Demo.UnderlineMgr"] = std::make_shared<TextAsset>("Demo.UnderlineMgr", Bytes(underline.begin(), underline.end()));
        MainLua::LuaDic["First.FirstLua"] = std::make_shared<TextAsset>("First.FirstLua", Bytes(chunk.begin(), chunk.end()));
        hostGo = GameObject::Create("Main");
        host = hostGo->AddComponent<MainLua>();
        // A fatal assertion leaves this helper but not the test that called it. The failure is
        // still recorded.
        ASSERT_NE(host->GetEnv(), nullptr);
    }
    void Lua(const std::string& code) { host->GetEnv()->DoString(code, "test"); }
    // Wraps the expression in a global function and calls it, so that the result comes back as a
    // typed C++ value. Each use redefines __eval, and the expression can see globals but not the
    // locals of an earlier chunk.
    template <class R>
    R Eval(const std::string& expr) {
        Lua("function __eval() return " + expr + " end");
        return host->GetEnv()->GetFunction("__eval").Call<R>();
    }
    // A text of 200 x 200 with a centred pivot, built-in font at size 20 (10 units per character).
    std::shared_ptr<Text> MakeText(const std::string& s, glm::vec2 size = {200, 200}) {
        auto t = Ui("Label", {0, 0}, size)->AddComponent<Text>();
        t->set_fontSize(20);
        t->set_text(s);
        return t;
    }

    std::shared_ptr<GameObject> hostGo;
    std::shared_ptr<MainLua> host;
};

TEST_F(ScriptTextEffectsTest, CommonMeshModifyHandsTheMeshToItsScriptActiveOrNot) {
    StartHost(R"(
        calls = 0
        function Lift(vh)
            calls = calls + 1
            for i = 0, vh.currentVertCount - 1 do
                local p = vh:GetPosition(i)
                vh:SetPosition(i, Engine.Vector3(p.x, p.y + 5, p.z))
            end
        end
    )");
    auto t = MakeText("ab");
    // A copy and not a reference, because the later builds change the mesh this would refer to.
    const auto plain = t->mesh().vertices;
    // Static form: adds the component once, then finds it.
    Lua("label = Engine.GameObject.Find('Label'); fx = CommonMeshModify.SetCallback(label, Lift)");
    auto fx = t->gameObject().GetComponent<CommonMeshModify>();
    ASSERT_NE(fx, nullptr);
    EXPECT_TRUE(Eval<bool>("CommonMeshModify.SetCallback(label, Lift) == fx"));
    EXPECT_EQ(t->gameObject().GetComponents<CommonMeshModify>().size(), 1u);
    // Setting the callback has made the text rebuild, so this build is the first to go through
    // Lift. Each vertex rises by 5, and the counter below stands at 1 because a second SetCallback
    // with the same function caused no extra call.
    auto lifted = t->mesh().vertices;
    ASSERT_EQ(lifted.size(), plain.size());
    for (std::size_t i = 0; i < plain.size(); ++i) EXPECT_FLOAT_EQ(lifted[i].position.y, plain[i].position.y + 5);
    EXPECT_EQ(Eval<int>("calls"), 1);

    // Disabled, it still calls (the script decides).
    fx->set_enabled(false);
    // Switching the component off also marks the mesh for a rebuild, so this call builds again and
    // the count goes from 1 to 2.
    t->mesh();
    EXPECT_EQ(Eval<int>("calls"), 2);
    // The instance form replaces the callback.
    Lua("fx:SetCallback(function(vh) calls = calls + 100 end)");
    t->mesh();
    // The count goes from 2 to 102: just the new function ran. Had Lift still been attached, the
    // result would be 103.
    EXPECT_EQ(Eval<int>("calls"), 102);
    // The new callback moves nothing, so the vertices are back at their plain height. A rebuild
    // starts from the laid-out glyphs and not from the last modified mesh.
    EXPECT_EQ(t->mesh().vertices[0].position.y, plain[0].position.y);
}

TEST_F(ScriptTextEffectsTest, CommonMeshModifyMakesNoCallWhenQuittingOrAfterTheStateClosed) {
    StartHost("calls = 0; function Count(vh) calls = calls + 1 end");
    auto t = MakeText("ab");
    Lua("CommonMeshModify.SetCallback(Engine.GameObject.Find('Label'), Count)");
    auto fx = t->gameObject().GetComponent<CommonMeshModify>();
    t->mesh();
    EXPECT_EQ(Eval<int>("calls"), 1);

    CommonVar::IsQuitApp = true;
    // Without this the cached mesh would be returned, and the count would stay at 1 whether or not
    // the quit flag had any effect.
    t->SetVerticesDirty();
    t->mesh();
    EXPECT_EQ(Eval<int>("calls"), 1);
    CommonVar::IsQuitApp = false;

    // The host goes and disposes its state: a rebuild neither calls nor throws.
    DestroyImmediate(hostGo);
    hostGo.reset();
    host.reset();
    CommonVar::IsQuitApp = false;  // the host's quit steps set it; the closed state alone must stop the call
    // The component still holds its callback, so the missing call has to come from the closed
    // state and not from a callback that was dropped.
    ASSERT_TRUE(fx->_modifyMeshCallback);
    t->SetVerticesDirty();
    EXPECT_NO_THROW(t->mesh());
    // The text is still drawn without its effect: two characters at four vertices each make 8.
    EXPECT_EQ(t->mesh().vertices.size(), 8u);
    // Complements EXPECT_NO_THROW: an error that was caught and logged during the build would show
    // up here.
    EXPECT_TRUE(Console::Lines(LogChannel::Exception).empty());
}

TEST_F(ScriptTextEffectsTest, ACallbackMayAddComponentsAndReadTheLayoutDuringTheBuild) {
    // Adding components while the build walks them (a modifier after this one still runs), and
    // asking for the layout inside the build (which must not start a second build).
    StartHost(R"(
        function Grow(vh)
            local go = Engine.GameObject.Find('Label')
            lines = go:GetComponent(Engine.UI.Text).cachedTextGenerator.lineCount
            if not added then
                added = true
                for i = 1, 8 do go:AddComponent(Engine.CanvasGroup) end
            end
        end
    )");
    auto t = MakeText("ab\ncd");
    Lua("CommonMeshModify.SetCallback(Engine.GameObject.Find('Label'), Grow)");
    // Added after CommonMeshModify, so it comes later in the list of modifiers, the one the
    // callback disturbs by adding components.
    t->gameObject().AddComponent<TextSpacing>();
    const auto& mesh = t->mesh();
    EXPECT_EQ(Eval<int>("lines"), 2);
    // The script's added flag keeps this at eight however often the mesh is built.
    EXPECT_EQ(t->gameObject().GetComponents<CanvasGroup>().size(), 8u);
    // Vertex 4 is the first corner of the second glyph. The stored layout holds the position
    // before any modifier, so the difference of 1 shows that TextSpacing still ran after eight
    // components had been added in the middle of the build.
    EXPECT_FLOAT_EQ(mesh.vertices[4].position.x, t->layoutOfLastBuild().verts()[4].position.x + 1);
}

TEST_F(ScriptTextEffectsTest, CommonMeshModifyDropsItsCallbackWhenDestroyedUnlessQuitting) {
    StartHost("function Noop(vh) end");
    auto a = MakeText("a"), b = MakeText("b");
    // MakeText calls both objects Label, so they are renamed to let the script find each one by
    // name.
    a->gameObject().set_name("A");
    b->gameObject().set_name("B");
    Lua("CommonMeshModify.SetCallback(Engine.GameObject.Find('A'), Noop); CommonMeshModify.SetCallback(Engine.GameObject.Find('B'), Noop)");
    auto fa = a->gameObject().GetComponent<CommonMeshModify>();
    auto fb = b->gameObject().GetComponent<CommonMeshModify>();
    DestroyImmediate(fa);
    // The shared pointer keeps the C++ object readable after the component is destroyed, so its
    // cleared callback can be inspected.
    EXPECT_FALSE(fa->_modifyMeshCallback);
    CommonVar::IsQuitApp = true;
    DestroyImmediate(fb);
    // While quitting, the callback is left in place, so destruction does not touch the script
    // reference.
    EXPECT_TRUE(fb->_modifyMeshCallback);
}

TEST_F(ScriptTextEffectsTest, UnderlineSegmentsFollowTheLines) {
    // Characters are 10 units wide; lines 20 apart; a 200-wide centred text starts at x -100.
    struct Segment {
        float x0, x1;
        int line;
    };
    struct Case {
        const char* what;
        const char* text;
        glm::vec2 size;
        std::vector<Segment> segments;
    };
    // Widths are characters times 10: "ab cd" without its trailing spaces is 50 wide, from -100 to
    // -50. At a width of 60 the text starts at -30 and "abcd efgh" breaks at the space, giving two
    // runs up to 10. A height of 45 has room for two lines of 20, so the third gets no segment.
    const Case cases[] = {
        {"one line", "abc", {200, 200}, {{-100, -70, 0}}},
        {"spaces inside are underlined, trailing ones not", "ab cd  ", {200, 200}, {{-100, -50, 0}}},
        {"two lines", "ab\ncdef", {200, 200}, {{-100, -80, 0}, {-100, -60, 1}}},
        {"an empty line has no segment", "ab\n\ncd", {200, 200}, {{-100, -80, 0}, {-100, -80, 2}}},
        {"rich-text tags take no width", "<b>ab</b><color=red>c</color>", {200, 200}, {{-100, -70, 0}}},
        {"a wrapped line", "abcd efgh", {60, 200}, {{-30, 10, 0}, {-30, 10, 1}}},
        {"truncated lines get none", "ab\ncd\nef", {200, 45}, {{-100, -80, 0}, {-100, -80, 1}}},
        {"no text, no segment", "", {200, 200}, {}},
        {"only spaces", "   ", {200, 200}, {}},
    };
    StartHost("");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto t = MakeText(c.text, c.size);
        // Copied before Underline is added, to serve as the count and positions of the glyphs
        // alone.
        const auto plain = t->mesh().vertices;
        auto u = t->gameObject().AddComponent<Underline>();
        const auto& mesh = t->mesh();
        ASSERT_EQ(mesh.vertices.size(), plain.size() + 4 * c.segments.size());
        // The glyphs are left as they were.
        for (std::size_t i = 0; i < plain.size(); ++i) EXPECT_EQ(mesh.vertices[i].position, plain[i].position);
        const auto& lines = t->layoutOfLastBuild().lines();
        for (std::size_t s = 0; s < c.segments.size(); ++s) {
            // Segments follow the glyph vertices in line order, four vertices each. Corners 0 and
            // 3 are on the left, 1 and 2 on the right, and corner 0 is at the upper edge.
            const auto* v = &mesh.vertices[plain.size() + 4 * s];
            EXPECT_FLOAT_EQ(v[0].position.x, c.segments[s].x0);
            EXPECT_FLOAT_EQ(v[1].position.x, c.segments[s].x1);
            EXPECT_FLOAT_EQ(v[2].position.x, c.segments[s].x1);
            EXPECT_FLOAT_EQ(v[3].position.x, c.segments[s].x0);
            // Two units below its own line's baseline, inside the line, 1.6 units thick.
            const auto& line = lines[static_cast<std::size_t>(c.segments[s].line)];
            // The baseline comes from the cursor position of the line's first character, so it is
            // right for any line and not just the first.
            const float baseline = t->layoutOfLastBuild().characters()[static_cast<std::size_t>(line.startCharIdx)].cursorPos.y;
            EXPECT_FLOAT_EQ(v[0].position.y, baseline - 2);
            EXPECT_NEAR(v[0].position.y - v[3].position.y, 1.6f, 1e-4f);
            EXPECT_GT(v[3].position.y, line.topY - line.height);
            EXPECT_EQ(v[0].uv1, glm::vec4(0));  // the atlas's solid texel
        }
        // Two triangles per segment after the glyphs' own.
        EXPECT_EQ(mesh.indices.size(), 6 * (plain.size() / 4 + c.segments.size()));
        // Disabled: the manager draws nothing, and the mesh is rebuilt without the lines.
        u->set_enabled(false);
        EXPECT_EQ(t->mesh().vertices.size(), plain.size());
        // Removes this row's object before the next row creates another Label on the same canvas.
        DestroyImmediate(t->gameObject().shared_from_this());
    }
}

// The replaced manager functions write a log: E for enable, D for disable, and M with the vertex
// count the manager receives. The original drawing function is kept in a local and still called,
// so the underline goes on working.
TEST_F(ScriptTextEffectsTest, UnderlineCallsItsManagerOnEveryBuildUnlessQuitting) {
    StartHost(R"(
        seen = ''
        UnderlineMgr.OnEnable = function(u) seen = seen .. 'E' end
        UnderlineMgr.OnDisable = function(u) seen = seen .. 'D' end
        local draw = UnderlineMgr.ModifyMesh
        UnderlineMgr.ModifyMesh = function(u, vh) seen = seen .. 'M' .. vh.currentVertCount; draw(u, vh) end
    )");
    auto t = MakeText("ab");
    t->mesh();
    auto u = t->gameObject().AddComponent<Underline>();
    EXPECT_EQ(u->graphic(), t);
    t->mesh();
    // The 8 is the count of the two glyphs, logged before the line's four vertices are added.
    EXPECT_EQ(Eval<std::string>("seen"), "EM8");
    t->mesh();  // no change, no build
    u->set_enabled(false);
    t->mesh();
    // Disabling adds D, and the rebuild it causes still reaches the manager with M8. The mesh()
    // call before it adds nothing, because nothing had changed.
    EXPECT_EQ(Eval<std::string>("seen"), "EM8DM8");
    u->set_enabled(true);
    CommonVar::IsQuitApp = true;
    t->mesh();
    // Enabling happens before the quit flag is set, so E is logged. The build after it makes no
    // call, and no M follows.
    EXPECT_EQ(Eval<std::string>("seen"), "EM8DM8E");
}

TEST_F(ScriptTextEffectsTest, CustomTextMotionLivesInItsManager) {
    StartHost(R"(
        CustomTextMotionMgr = {
            Awake = function(c) awake = c.gameObject.name end,
            OnEnable = function(c) CommonMeshModify.SetCallback(c.gameObject, function(vh)
                for i = 0, vh.currentVertCount - 1 do
                    local p = vh:GetPosition(i)
                    vh:SetPosition(i, Engine.Vector3(p.x, p.y + (i // 4) * 3, p.z))
                end
            end) end,
        }
    )");
    auto t = MakeText("abc");
    const auto plain = t->mesh().vertices;
    // Adding the component calls the manager's Awake and OnEnable. The second installs a
    // CommonMeshModify callback on the same object, so the movement comes from the script and this
    // component holds none of it.
    t->gameObject().AddComponent<CustomTextMotion>();
    EXPECT_EQ(Eval<std::string>("awake"), "Label");
    const auto& moved = t->mesh().vertices;
    ASSERT_EQ(moved.size(), plain.size());
    // The integer division picks the glyph before the factor applies: vertices 0-3 stay, 4-7 rise
    // by 3 and 8-11 by 6. It has to match the script's i // 4.
    for (std::size_t i = 0; i < plain.size(); ++i) EXPECT_FLOAT_EQ(moved[i].position.y, plain[i].position.y + (i / 4) * 3.f);
}

TEST_F(ScriptTextEffectsTest, TheScriptEffectsAreTemplateKinds) {
    // Motion counts how often a CustomTextMotion wakes: once for the instance made from the
    // template and once more for its clone.
    StartHost("Motion = 0; CustomTextMotionMgr = { Awake = function(c) Motion = Motion + 1 end }");
    auto t = Template::Parse(R"({"name": "Title", "rect": {"sizeDelta": [200, 40]}, "components": [
        {"kind": "Text", "settings": {"text": "hi", "fontSize": 20}},
        {"kind": "CommonMeshModify", "settings": {"enabled": false}},
        {"kind": "Underline", "settings": {"CsData": "return {}"}},
        {"kind": "CustomTextMotion"}]})", "title");
    auto root = t->Instantiate(canvasGo);
    ASSERT_NE(root, nullptr);
    EXPECT_FALSE(root->GetComponent<CommonMeshModify>()->enabled());
    EXPECT_EQ(root->GetComponent<Underline>()->CsData, "return {}");
    ASSERT_NE(root->GetComponent<CustomTextMotion>(), nullptr);
    EXPECT_EQ(Eval<int>("Motion"), 1);
    // The underline draws: two glyph quads and one line.
    EXPECT_EQ(root->GetComponent<Text>()->mesh().vertices.size(), 12u);

    // The UI clone copies them too (and the copy's motion wakes its manager).
    auto copy = CloneUiTree(*root, canvasGo);
    EXPECT_FALSE(copy->GetComponent<CommonMeshModify>()->enabled());
    EXPECT_EQ(copy->GetComponent<Underline>()->CsData, "return {}");
    ASSERT_NE(copy->GetComponent<CustomTextMotion>(), nullptr);
    EXPECT_EQ(Eval<int>("Motion"), 2);
    // The same 12 vertices on the copy show that its Underline works on the copy's own text.
    EXPECT_EQ(copy->GetComponent<Text>()->mesh().vertices.size(), 12u);
}

}  // namespace
}  // namespace kz9::test
