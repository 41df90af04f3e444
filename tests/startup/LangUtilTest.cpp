// Text and picture replacement: the dictionary file, Chinese literals in Lua source (the rule that
// skips a literal after "Log." on its line, kept with PCRE2), UI texts and replacement pictures.
#include <gtest/gtest.h>

#include <lua.hpp>

#include <filesystem>
#include <fstream>

#include "engine/graphics/Sprite.h"
#include "engine/graphics/Texture.h"
#include "engine/gui/Dropdown.h"
#include "engine/gui/Image.h"
#include "engine/gui/RawImage.h"
#include "engine/gui/Text.h"
#include "engine/gui/GuiFixture.h"
#include "startup/LangUtil.h"
#include "support/EngineTest.h"
#include "support/TempDir.h"

namespace kz9 {
namespace {

namespace fs = std::filesystem;

// A byte-order mark, CRLF line ends, keys padded with U+3000, an empty and a repeated key.
const char* kDict =
    "\xef\xbb\xbf"
    "中文\tChinese\r\n"
    "你好\tHello\r\n"
    "引号\tsay \"hi\"\r\n"
    "撇号\tit's\r\n"
    "两行\\n文本\ttwo\\nlines\r\n"
    "甲，乙\tA, B\r\n"
    "反斜杠\tC:\\temp\\\r\n"
    "　全角　\tpadded key\r\n"
    "多段\tfirst\tlast   \r\n"
    "空值\r\n"
    "\tno key\r\n"
    "中文\trepeated\r\n"
    "转义\tkeep \\\" and \\\\ and \\d\r\n";

// Gives each test a temporary folder with the dictionary in it and LangUtil initialised on that
// folder. There is no replacePic folder at first, so picture replacement starts switched off.
class LangUtilTest : public test::GuiFixture {
protected:
    void SetUp() override {
        GuiFixture::SetUp();
        // The temporary stream closes at the end of this statement, so the file is complete before
        // Init looks for it. Binary mode keeps the CRLF ends and the byte-order mark exactly as
        // written.
        std::ofstream(dir / "dict.dict", std::ios::binary) << kDict;
        LangUtil::Init(dir.path().string());
    }
    // Compiles the chunk in a fresh Lua state without running it, which is enough to catch a
    // translation that breaks a string literal.
    static bool Loads(const std::string& chunk) {
        lua_State* L = luaL_newstate();
        const bool ok = luaL_loadbuffer(L, chunk.data(), chunk.size(), "chunk") == LUA_OK;
        lua_close(L);
        return ok;
    }
    test::TempDir dir;
};

TEST_F(LangUtilTest, DictionaryLinesKeysAndWarnings) {
    auto map = LangUtil::GetTotalMap((dir / "dict.dict").string());
    EXPECT_EQ(map.at("中文"), "Chinese");  // the first entry wins; no BOM on the first key
    // The file holds a backslash and an n in both key and value; loading turns each pair into a
    // real line break.
    EXPECT_EQ(map.at("两行\n文本"), "two\nlines");
    // Padding with U+3000 stays part of the key. The Lua cases below rely on this: a padded
    // literal with an entry of its own gets that entry, and one without it is looked up again
    // trimmed.
    EXPECT_EQ(map.at("　全角　"), "padded key");
    EXPECT_EQ(map.at("多段"), "last");  // the last piece, trailing space gone
    EXPECT_EQ(map.at("空值"), "");
    EXPECT_EQ(map.at("撇号"), "it's");  // no CR left at the end
    EXPECT_EQ(map.count(""), 0u);
    const std::string warnings = test::EngineTest::ConsoleText(engine::LogChannel::Warning);
    EXPECT_NE(warnings.find("键名为空或重复键名: \tno key"), std::string::npos) << warnings;
    EXPECT_NE(warnings.find("键名为空或重复键名: 中文\trepeated"), std::string::npos) << warnings;
    EXPECT_TRUE(LangUtil::IsHandler);
    EXPECT_FALSE(LangUtil::IsHandlerPic);
}

TEST_F(LangUtilTest, LuaLinesTranslateByTheRuleAndAlwaysLoad) {
    struct Case {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {R"(print("中文"))", R"(print("Chinese"))"},
        {R"(print('中文'))", R"(print('Chinese'))"},
        {R"(print("中文", '你好'))", R"(print("Chinese", 'Hello'))"},
        {R"(print("未知"))", R"(print("未知"))"},      // no entry
        {R"(print("plain"))", R"(print("plain"))"},    // no Chinese
        // "Log." earlier on the line skips the literal; before it, a literal is translated.
        {R"(Log.Debug("中文"))", R"(Log.Debug("中文"))"},
        {R"(local a = "中文" Log.Debug("中文"))", R"(local a = "Chinese" Log.Debug("中文"))"},
        {R"(x = "Log." .. "中文")", R"(x = "Log." .. "中文")"},
        {R"(-- Log. 说明 "中文")", R"(-- Log. 说明 "中文")"},
        // The enclosing quote and line breaks of a translation are escaped.
        {R"(print('撇号'))", R"(print('it\'s'))"},
        {R"(print("撇号"))", R"(print("it's"))"},
        {R"(print("引号"))", R"(print("say \"hi\""))"},
        {R"(print('引号'))", R"(print('say "hi"'))"},
        {R"(print("两行\n文本"))", R"(print("two\nlines"))"},
        {R"(print("甲,乙"))", R"(print("A, B"))"},
        {"print(\"\xe3\x80\x80你好\xe3\x80\x80\")", R"(print("Hello"))"},  // trimmed of U+3000
        {"print(\"\xe3\x80\x80全角\xe3\x80\x80\")", R"(print("padded key"))"},
        {R"(print("反斜杠"))", R"(print("C:\temp\\"))"},
        {R"(print("转义"))", R"(print("keep \" and \\ and \\d"))"},
        // The rule pairs a quote after an escaped backslash with the next literal's opening one,
        // so that text is taken as one literal without Chinese and stays as it is.
        {R"(local p = "C:\\" .. "中文")", R"(local p = "C:\\" .. "中文")"},
        {R"(print("a\"中文\"b"))", R"(print("a\"中文\"b"))"},
        {R"(-- don't "中文")", R"(-- don't "Chinese")"},
        {R"(s = [[他说"你好"]])", R"(s = [[他说"Hello"]])"},
        {"a = '中文'\nLog.Warn('中文')\nb = \"中文\"", "a = 'Chinese'\nLog.Warn('中文')\nb = \"Chinese\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        // The input must compile by itself, otherwise the same check on the output would prove
        // nothing about the translation.
        ASSERT_TRUE(Loads(c.in));
        const std::string out = LangUtil::HandlerLua(c.in);
        EXPECT_EQ(out, c.out);
        EXPECT_TRUE(Loads(out)) << out;
    }
}

TEST_F(LangUtilTest, ALuaFileMatchesItsTranslationByHand) {
    // The apostrophe in the comment has no partner on its line. It must not pair with a quote
    // further down, or the literals after it would be cut in the wrong places. The long bracket
    // string shows that quoted text is translated there too, since the rule looks at quotes and
    // not at Lua syntax.
    const std::string source = R"(local M = {}
-- 说明: don't translate comments by hand
function M.Show()
    Log.Debug("进入中文界面", "中文")
    local title = '中文'
    local tip = "撇号" .. ':' .. '撇号'
    local path = "C:\\" .. "中文"
    local long = [==[
多行 "中文" 内容
]==]
    return title, tip, "两行\n文本", '引号', path, long
end
return M
)";
    const std::string byHand = R"(local M = {}
-- 说明: don't translate comments by hand
function M.Show()
    Log.Debug("进入中文界面", "中文")
    local title = 'Chinese'
    local tip = "it's" .. ':' .. 'it\'s'
    local path = "C:\\" .. "中文"
    local long = [==[
多行 "Chinese" 内容
]==]
    return title, tip, "two\nlines", 'say "hi"', path, long
end
return M
)";
    const std::string out = LangUtil::HandlerLua(source);
    EXPECT_EQ(out, byHand);
    ASSERT_TRUE(Loads(out));
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    // Show calls Log.Debug, which the standard libraries do not provide, so without this stub the
    // call below would fail on a nil global.
    luaL_dostring(L, "Log = { Debug = function() end }");
    ASSERT_EQ(luaL_loadbuffer(L, out.data(), out.size(), "file"), LUA_OK);
    // Running the chunk leaves the module table on the stack, from where Show is fetched.
    ASSERT_EQ(lua_pcall(L, 0, 1, 0), LUA_OK);
    lua_getfield(L, -1, "Show");
    // Show returns six values; asking for two keeps the title and the tip, with the tip on top.
    // The tip joins a double-quoted and a single-quoted translation, so equal halves show that the
    // added escape is gone once Lua has read it.
    ASSERT_EQ(lua_pcall(L, 0, 2, 0), LUA_OK) << lua_tostring(L, -1);
    EXPECT_STREQ(lua_tostring(L, -1), "it's:it's");
    EXPECT_STREQ(lua_tostring(L, -2), "Chinese");
    lua_close(L);
    // The literal cache answers a second time the same way.
    EXPECT_EQ(LangUtil::HandlerLua(source), byHand);
}

TEST_F(LangUtilTest, SwitchedOffWithoutTheFilesOrInsideAnArchive) {
    // SetUp has already switched the replacement on, so the state is cleared before the folder
    // without files is tried.
    LangUtil::ResetStatics();
    test::TempDir empty;
    LangUtil::Init(empty.path().string());
    EXPECT_FALSE(LangUtil::IsHandler);
    EXPECT_FALSE(LangUtil::IsHandlerPic);
    // The folder inside this path does hold a dictionary; the archive form of the path alone keeps
    // the replacement off.
    LangUtil::Init("jar:file://" + dir.path().string() + "!/assets/");
    EXPECT_FALSE(LangUtil::IsHandler);
    EXPECT_EQ(LangUtil::BoxedRetValue("x", true), "'x'");
    EXPECT_EQ(LangUtil::BoxedRetValue("x", false), "\"x\"");
}

TEST_F(LangUtilTest, UiTextsAndDropdownOptions) {
    auto root = Ui("root");
    auto a = Ui("a", {0, 0}, {100, 100}, root)->AddComponent<engine::Text>();
    a->set_text("两行\n文本");  // a real line break matches the key's backslash-n
    auto b = Ui("b", {0, 0}, {100, 100}, root)->AddComponent<engine::Text>();
    b->set_text("甲,乙");
    auto hidden = Ui("hidden", {0, 0}, {100, 100}, root);
    auto c = hidden->AddComponent<engine::Text>();
    // The trailing carriage return must not prevent the match, and the inactive object has to be
    // reached as well.
    c->set_text("中文\r");
    hidden->SetActive(false);
    auto d = Ui("d", {0, 0}, {100, 100}, root)->AddComponent<engine::Text>();
    d->set_text("空值");  // an empty translation leaves the text
    auto dd = Ui("dd", {0, 0}, {100, 100}, root)->AddComponent<engine::Dropdown>();
    dd->options = {{"你好", nullptr}, {"未知", nullptr}, {"甲,乙", nullptr}};
    LangUtil::HandlerTemplate(root.get());
    EXPECT_EQ(a->text(), "two\nlines");
    EXPECT_EQ(b->text(), "A, B");
    EXPECT_EQ(c->text(), "Chinese");
    EXPECT_EQ(d->text(), "空值");
    EXPECT_EQ(dd->options[0].text, "Hello");
    EXPECT_EQ(dd->options[1].text, "未知");
    EXPECT_EQ(dd->options[2].text, "甲,乙");  // options have no comma rule
    // Only has to return without crashing; there is no result to check.
    LangUtil::HandlerText(nullptr);
}

TEST_F(LangUtilTest, PicturesReplacedByNameOnlyInsideTheFolder) {
    fs::create_directories(dir / "replacePic");
    // The replacement is 3 by 5 and the original pictures are 2 by 2, so the size tells which one
    // is shown.
    engine::Texture2D source(3, 5);
    std::ofstream(dir / "replacePic" / "icon.png", std::ios::binary) << source.EncodeToPNG();
    std::ofstream(dir / "replacePic" / "broken.png", std::ios::binary) << "not a picture";
    std::ofstream(dir / "outside.png", std::ios::binary) << source.EncodeToPNG();
    // The folder was made after SetUp had run Init, so Init is repeated to find it.
    LangUtil::Init(dir.path().string());
    ASSERT_TRUE(LangUtil::IsHandlerPic);

    auto root = Ui("root");
    auto sprite = [](const std::string& name) {
        auto s = engine::Sprite::Create(std::make_shared<engine::Texture2D>(2, 2), {0, 0, 2, 2});
        s->set_name(name);
        return s;
    };
    std::map<std::string, std::shared_ptr<engine::Image>> images;
    // Only "icon" has a usable file. "../outside" would lead to a real picture one folder up, so
    // it stays unchanged only if the name itself is refused, not because loading fails.
    for (const char* n : {"icon", "broken", "../outside", "..", "", "none"}) {
        auto img = Ui(std::string("img_") + n, {0, 0}, {100, 100}, root)->AddComponent<engine::Image>();
        img->set_sprite(sprite(n));
        images[n] = img;
    }
    auto raw = Ui("raw", {0, 0}, {100, 100}, root)->AddComponent<engine::RawImage>();
    auto oldTex = std::make_shared<engine::Texture2D>(2, 2);
    oldTex->set_name("icon");
    raw->set_texture(oldTex);
    std::map<std::string, std::shared_ptr<engine::Sprite>> before;
    // Keeps the original sprites, so that a kept image can be recognised by the same pointer and
    // not just by an equal name.
    for (auto& [n, img] : images) before[n] = img->sprite();

    LangUtil::HandlerPic(root.get());
    EXPECT_NE(images["icon"]->sprite(), before["icon"]);
    EXPECT_EQ(images["icon"]->sprite()->name(), "icon");
    EXPECT_EQ(images["icon"]->sprite()->texture()->width(), 3);
    EXPECT_EQ(engine::RectOf(images["icon"]->gameObject())->sizeDelta(), glm::vec2(3, 5));  // native size
    for (const char* kept : {"broken", "../outside", "..", "", "none"}) EXPECT_EQ(images[kept]->sprite(), before[kept]) << kept;
    EXPECT_NE(raw->texture(), oldTex);
    // A raw image is matched by the name of its texture, an image by the name of its sprite. In
    // both cases the new picture takes over the old name.
    EXPECT_EQ(raw->texture()->name(), "icon");
    // Every image with a sprite is logged, replaced or not; a broken picture is reported.
    const std::string info = test::EngineTest::ConsoleText(engine::LogChannel::Info);
    EXPECT_NE(info.find("root img_none none"), std::string::npos) << info;
    EXPECT_NE(info.find("root img_icon icon"), std::string::npos) << info;
    EXPECT_NE(test::EngineTest::ConsoleText(engine::LogChannel::Warning).find("broken.png is not a picture"),
              std::string::npos);
}

}  // namespace
}  // namespace kz9
