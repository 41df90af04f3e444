// The emoji-refusing input field: typed and pasted text against its patterns, the pattern list,
// patterns from scripts that do not compile or run too long, and the field as a template kind.
#include <gtest/gtest.h>

#include "base/FirstUtilState.h"
#include "engine/assets/Template.h"
#include "engine/console/Console.h"
#include "engine/gui/GuiFixture.h"
#include "engine/gui/Text.h"
#include "engine/gui/UiClone.h"
#include "ui/input/PlimInputField.h"
#include "ui/input/Utf16Pattern.h"

namespace kz9::test {
namespace {

using namespace engine;

struct PlimInputFieldTest : GuiFixture {
    // The label sits on the field's first child. The clone test depends on this when it compares
    // the copy's label with child 0 of the copy.
    std::shared_ptr<PlimInputField> MakeField() {
        auto go = Ui("Input", {0, 0}, {400, 60});
        auto label = Ui("Text", {0, 0}, {400, 60}, go)->AddComponent<Text>();
        auto f = go->AddComponent<PlimInputField>();
        f->textComponent = label;
        return f;
    }
};

// Each character is tried both ways: through AppendText, and directly through PlimOnValidateInput,
// which returns U'\0' for a refusal. The two answers must agree.
TEST_F(PlimInputFieldTest, TypedCharactersAreCheckedOneByOne) {
    struct Case {
        const char* what;
        const char* typed;  // one character
        bool accepted;
    };
    // The dingbat range includes both its ends, U+2702 and U+27B0. Everything outside the basic
    // plane is two surrogates in UTF-16, so the surrogate pattern refuses it whatever it is, CJK
    // characters such as U+20000 included.
    const Case cases[] = {
        {"a letter", "a", true},
        {"a digit", "7", true},
        {"CJK", "中", true},
        {"kana", "カ", true},
        {"full-width punctuation", "。", true},
        {"a space", " ", true},
        {"U+2705 check mark", "\u2705", false},
        {"U+2702, the first dingbat", "\u2702", false},
        {"U+27B0, the last dingbat", "\u27B0", false},
        {"U+2701, below the range", "\u2701", true},
        {"U+27B1, above the range", "\u27B1", true},
        {"U+2764 heart", "\u2764", false},
        {"U+FE0F variation selector (basic plane)", "\uFE0F", true},
        {"U+1F600 grinning face (a surrogate pair)", "\U0001F600", false},
        {"U+1F1E8 regional indicator", "\U0001F1E8", false},
        {"U+20000, a CJK character outside the basic plane", "\U00020000", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto f = MakeField();
        f->ActivateInputField();
        f->AppendText(c.typed);
        EXPECT_EQ(f->text(), c.accepted ? std::string(c.typed) : std::string());
        // The character is handed over as one whole code point, so U+1F600 arrives as a single
        // value and not as two surrogates.
        EXPECT_EQ(f->PlimOnValidateInput("", 0, DecodeUtf8(c.typed)[0]) != U'\0', c.accepted);
    }
}

// Characters are judged singly, not as sequences. A thumb with a skin tone is two characters
// outside the basic plane and loses both, while all three parts of the keycap are in the basic
// plane and outside the dingbat range, so it stays whole.
TEST_F(PlimInputFieldTest, PastedTextLosesOnlyItsEmoji) {
    struct Case {
        const char* what;
        const char* pasted;
        const char* kept;
    };
    const Case cases[] = {
        {"Chinese with emoji", "你好\U0001F600世界\u2705!", "你好世界!"},
        {"skin-tone modifier", "ab\U0001F44D\U0001F3FDcd", "abcd"},
        {"flag (two regional indicators)", "x\U0001F1E8\U0001F1F3y", "xy"},
        {"keycap: the digit stays, the combining keycap too", "1\uFE0F\u20E3", "1\uFE0F\u20E3"},
        {"plain CJK and kana", "日本語のテキスト、中文。", "日本語のテキスト、中文。"},
        {"only emoji", "\U0001F600\U0001F601\u2728", ""},
        {"latin with accents", "Café naïve", "Café naïve"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto f = MakeField();
        f->ActivateInputField();
        f->AppendText(c.pasted);
        EXPECT_EQ(f->text(), c.kept);
        // The label must show the filtered text, not what was pasted.
        EXPECT_EQ(f->textComponent->text(), c.kept);
    }
}

// A new field starts with both patterns. Clearing them lets later emoji in but does not bring back
// the one already refused, so the text goes on from "a".
TEST_F(PlimInputFieldTest, EmojiAreAcceptedOnceThePatternsAreCleared) {
    auto f = MakeField();
    EXPECT_EQ(f->InputPatternList, (std::vector<std::string>{PlimInputField::kDingbats, PlimInputField::kSurrogates}));
    f->ActivateInputField();
    f->AppendText("a\U0001F600");
    EXPECT_EQ(f->text(), "a");
    f->ClearPatterns();
    f->AppendText("\U0001F600\u2705b");
    EXPECT_EQ(f->text(), "a\U0001F600\u2705b");
    EXPECT_FALSE(f->IsEmojiStr(" \U0001F600 "));
    // A pattern added again refuses again.
    f->AddPattern(PlimInputField::kSurrogates);
    // Patterns judge incoming characters only: the emoji accepted earlier stay in the text. The
    // dingbat pattern is still absent at this point.
    f->AppendText("\U0001F601c");
    EXPECT_EQ(f->text(), "a\U0001F600\u2705bc");
}

// The duplicate is ignored, so the two patterns from the start and "x" make three. Indexes -1 and
// 3 lie just outside that list and remove nothing.
TEST_F(PlimInputFieldTest, PatternListOperations) {
    auto f = MakeField();
    f->AddPattern(PlimInputField::kDingbats);  // already there
    f->AddPattern("x");
    EXPECT_EQ(f->InputPatternList.size(), 3u);
    f->RemovePatternIndex(-1);
    f->RemovePatternIndex(3);
    EXPECT_EQ(f->InputPatternList.size(), 3u);
    f->RemovePatternIndex(0);
    EXPECT_EQ(f->InputPatternList, (std::vector<std::string>{PlimInputField::kSurrogates, "x"}));
    f->RemovePattern("not there");
    f->RemovePattern(PlimInputField::kSurrogates);
    EXPECT_EQ(f->InputPatternList, (std::vector<std::string>{"x"}));
    // The list is edited directly too: the next check uses what it holds now.
    f->ActivateInputField();
    f->AppendText("axb");
    EXPECT_EQ(f->text(), "ab");
    f->InputPatternList = {"b"};
    // With the list replaced, "x" now passes and "b" is refused, so "ab" becomes "abx". The
    // earlier "b" is not taken out.
    f->AppendText("xb");
    EXPECT_EQ(f->text(), "abx");
    // A match anywhere in the string is enough; it need not cover the whole.
    EXPECT_TRUE(f->IsEmojiStr("abc"));
    EXPECT_FALSE(f->IsEmojiStr("ac"));
}

// Five characters are checked here, yet each broken pattern logs one line, in the order they were
// added.
TEST_F(PlimInputFieldTest, ABrokenPatternIsLoggedOnceAndMatchesNothing) {
    auto f = MakeField();
    f->AddPattern("[unclosed");
    f->AddPattern("(?<");
    f->ActivateInputField();
    f->AppendText("ab\u2705c\U0001F600");
    EXPECT_EQ(f->text(), "abc");  // the good patterns still refuse
    auto errors = Console::Lines(LogChannel::Error);
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_NE(errors[0].text.find("[unclosed"), std::string::npos);
    EXPECT_NE(errors[0].text.find("does not compile"), std::string::npos);
    EXPECT_NE(errors[1].text.find("(?<"), std::string::npos);
    // Compiled once: another field with the same pattern logs nothing more.
    auto g = MakeField();
    g->AddPattern("[unclosed");
    // A pattern that does not compile is not compared as literal text either, so it does not match
    // even its own spelling.
    EXPECT_FALSE(g->IsEmojiStr("[unclosed"));
    EXPECT_EQ(Console::Lines(LogChannel::Error).size(), 2u);
    // Get returns the same object for the same pattern text, failed ones included. This is what
    // keeps the second field from logging again.
    EXPECT_FALSE(Utf16Pattern::Get("[unclosed")->compiled());
    EXPECT_EQ(Utf16Pattern::Get("[unclosed"), Utf16Pattern::Get("[unclosed"));
}

// The true answer for this string is no match as well, so only the warning shows that the search
// was cut short.
TEST_F(PlimInputFieldTest, ARunawayPatternStopsAtTheMatchLimit) {
    FirstUtilState::IsShowLog = true;  // warnings go to the console
    auto f = MakeField();
    f->InputPatternList = {"^(a|aa)+$"};
    // Each extra "a" doubles the ways to split; the "!" makes every one of them fail.
    EXPECT_FALSE(f->IsEmojiStr(std::string(60, 'a') + "!"));
    auto warnings = Console::Lines(LogChannel::Warning);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].text.find("counted as no match"), std::string::npos);
    // Eight letters without the "!" match at once, so a pattern that once hit the limit remains
    // usable.
    EXPECT_TRUE(f->IsEmojiStr(std::string(8, 'a')));
}

TEST_F(PlimInputFieldTest, IsATemplateKind) {
    auto t = Template::Parse(R"({"name": "Form", "rect": {}, "children": [
        {"name": "Field", "rect": {"sizeDelta": [300, 50]},
         "components": [{"kind": "PlimInputField", "settings": {"characterLimit": 4}}]}]})", "form");
    auto root = t->Instantiate(canvasGo);
    ASSERT_NE(root, nullptr);
    auto f = root->transform().Find("Field")->gameObject().GetComponent<PlimInputField>();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->characterLimit, 4);
    f->ActivateInputField();
    f->AppendText("a\U0001F600bcde");
    // The refused emoji does not count towards the limit of 4: a, b, c and d fit, and e is
    // dropped.
    EXPECT_EQ(f->text(), "abcd");
    // The template accepts characterLimit as a setting but not the pattern list, and says so by
    // throwing. Parse and Instantiate are in one expression, so either may be the one that throws.
    EXPECT_THROW(Template::Parse(R"({"name": "F", "rect": {}, "components": [
        {"kind": "PlimInputField", "settings": {"InputPatternList": ["x"]}}]})", "bad")->Instantiate(canvasGo),
                 std::runtime_error);
}

// The copy must hold one input field in all, of the derived kind, with no plain InputField beside
// it. The last check shows that the copy refuses emoji too.
TEST_F(PlimInputFieldTest, TheUiCloneKeepsTheKind) {
    auto f = MakeField();
    f->characterLimit = 5;
    auto copy = CloneUiTree(f->gameObject(), canvasGo);
    auto c = copy->GetComponent<PlimInputField>();
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(copy->GetComponents<InputField>().size(), 1u);
    EXPECT_EQ(c->characterLimit, 5);
    ASSERT_NE(c->textComponent, nullptr);
    EXPECT_EQ(&c->textComponent->gameObject(), &copy->transform().GetChild(0).gameObject());  // remapped to the copy
    c->ActivateInputField();
    c->AppendText("a\U0001F600b");
    EXPECT_EQ(c->text(), "ab");
}

}  // namespace
}  // namespace kz9::test
