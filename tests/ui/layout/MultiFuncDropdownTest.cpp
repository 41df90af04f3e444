/*
 * Checks a dropdown whose multiple selection is an int with one bit per option. Make() builds a
 * closed dropdown and records what its listeners hear, while Toggles() and States() read the
 * opened list from the object tree. The tests drive the selection from three sides, namely text
 * such as "1_3", the mask itself and the toggles, and expect the others to follow. They also cover
 * the limit of 32 bits, where options past bit 31 bring a warning and leave the mask alone.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/console/Console.h"
#include "engine/gui/GuiFixture.h"
#include "engine/gui/Image.h"
#include "engine/gui/Text.h"
#include "engine/gui/Toggle.h"
#include "ui/layout/MultiFuncDropdown.h"

namespace kz9::test {
namespace {

using namespace engine;

class MultiFuncDropdownTest : public GuiFixture {
protected:
    // A dropdown with `count` options named O0, O1, ... and a template list with one item toggle.
    std::shared_ptr<MultiFuncDropdown> Make(int count) {
        auto dd = Ui("Dropdown", {0, 600}, {300, 60});
        dd->AddComponent<Image>();
        auto tmpl = Ui("Template", {0, -400}, {300, 600}, dd);
        // The names Viewport and Content matter, because Toggles() looks for the same path inside
        // the opened list.
        auto content = Ui("Content", {0, 0}, {300, 600}, Ui("Viewport", {0, 0}, {300, 600}, tmpl));
        auto item = Ui("Item", {0, 280}, {300, 10}, content);
        item->AddComponent<Image>();
        auto check = Ui("Check", {0, 0}, {10, 10}, item)->AddComponent<Image>();
        Ui("Item Label", {0, 0}, {200, 10}, item)->AddComponent<Text>();
        item->AddComponent<Toggle>()->graphic = check;
        tmpl->SetActive(false);
        auto d = dd->AddComponent<MultiFuncDropdown>();
        d->templateRect = RectOf(*tmpl);
        std::vector<std::string> names;
        for (int i = 0; i < count; ++i) names.push_back("O" + std::to_string(i));
        d->AddOptions(names);
        // Subscribed after AddOptions, so heard starts with whatever happens to the value from
        // here on.
        d->onValueChanged += Delegate<void(int)>([this](int v) { heard.push_back(v); });
        return d;
    }
    // The opened list is found by its name under the dropdown, so a closed one gives an empty
    // vector. Inactive children are passed over, since the hidden item that serves as the pattern
    // is not an option. Call this again after Hide() and Show(), as earlier toggles belong to the
    // earlier list.
    static std::vector<std::shared_ptr<Toggle>> Toggles(const MultiFuncDropdown& d) {
        std::vector<std::shared_ptr<Toggle>> out;
        Transform* c = d.transform().Find("Dropdown List/Viewport/Content");
        if (!c) return out;
        for (Transform* t : c->children())
            if (t->gameObject().activeSelf()) out.push_back(t->gameObject().GetComponent<Toggle>());
        return out;
    }
    static std::vector<bool> States(const MultiFuncDropdown& d) {
        std::vector<bool> out;
        for (auto& t : Toggles(d)) out.push_back(t->isOn());
        return out;
    }
    // Values in the order the listeners heard them. Repeats are kept, which is how a second click
    // on the current value becomes visible.
    std::vector<int> heard;
};

TEST_F(MultiFuncDropdownTest, SelectionTextRoundTripsThroughTheMask) {
    struct Case {
        const char* text;
        int options;
        int mask;
        const char* back;
        bool warns;
    };
    // Option n is bit n, so "1_3" gives 2 + 8 = 10, and "3_3" sets bit 3 once and does not toggle
    // it back. Option 31 is the sign bit, hence the cast from 0x80000001u. The text that comes
    // back is ascending, with an underscore after each number.
    const Case cases[] = {
        {"1_3", 6, 0b1010, "1_3_", false},
        {"0_2_5", 6, 0b100101, "0_2_5_", false},
        {"5_", 6, 0b100000, "5_", false},
        {"_2__4_", 6, 0b10100, "2_4_", false},
        {"3_3", 6, 0b1000, "3_", false},
        {"0_31", 32, static_cast<int>(0x80000001u), "0_31_", false},
        // Parts the mask cannot hold, or that are not decimal numbers, are ignored with a warning.
        {"1_32", 40, 0b10, "1_", true},
        {"1_-1", 6, 0b10, "1_", true},
        {"2_x", 6, 0b100, "2_", true},
        {"4a_1", 6, 0b10, "1_", true},
        {"+2", 6, 0, "", true},
        {"99999999999999999999_0", 6, 1, "0_", true},
        {" 1", 6, 0, "", true},
        // Bits beyond the options are kept but not listed.
        {"1_7", 4, 0b10000010, "1_", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Emptied for each row, or a warning from an earlier row would satisfy the check below.
        Console::Clear();
        auto d = Make(c.options);
        // Starting from bits 0 and 1 exposes leftovers: "5_" must give 32 and not 35. The row "+2"
        // shows that the mask is cleared even when no part of the text is accepted.
        d->SelectIndexBitMark = 0b11;  // cleared first
        d->SelectIndexList(c.text);
        EXPECT_EQ(d->SelectIndexBitMark, c.mask);
        EXPECT_EQ(d->GetSelectIndexList(), c.back);
        EXPECT_EQ(Console::Contains(LogChannel::Warning, "MultiFuncDropdown"), c.warns);
        DestroyImmediate(d->gameObjectPtr());
    }
}

// Empty text is a case of its own: it leaves the mask as it was, while a text made up of refused
// parts clears it.
TEST_F(MultiFuncDropdownTest, EmptyTextChangesNothingAndNoSelectionGivesEmptyText) {
    auto d = Make(4);
    EXPECT_EQ(d->GetSelectIndexList(), "");
    d->SelectIndexBitMark = 0b101;
    d->SelectIndexList("");
    EXPECT_EQ(d->SelectIndexBitMark, 0b101);
    EXPECT_EQ(d->GetSelectIndexList(), "0_2_");
}

TEST_F(MultiFuncDropdownTest, OpenListShowsTheMaskAndClicksFlipBitsWithoutClosing) {
    auto d = Make(4);
    d->SelectIndexList("1_3");
    events->Click(Centre(d->gameObject()));  // a click opens it like Show()
    ASSERT_TRUE(d->IsExpanded());
    EXPECT_EQ(d->toggleListNum, 4);
    EXPECT_EQ(States(*d), (std::vector<bool>{false, true, false, true}));

    auto toggles = Toggles(*d);
    toggles[2]->set_isOn(true);  // as a click on option 2 does
    // Each change flips one bit and makes that option the value. Here 1010 becomes 1110; turning
    // option 1 off then gives 1100, and turning it on again gives 1110.
    EXPECT_TRUE(d->IsExpanded());
    EXPECT_EQ(d->SelectIndexBitMark, 0b1110);
    EXPECT_EQ(d->value(), 2);
    toggles[1]->set_isOn(false);
    EXPECT_EQ(d->GetSelectIndexList(), "2_3_");
    EXPECT_EQ(d->value(), 1);
    // The current value clicked again: its bit flips back and the listeners still hear it.
    toggles[1]->set_isOn(true);
    EXPECT_EQ(d->GetSelectIndexList(), "1_2_3_");
    // The last entry repeats the value 1 although the value did not change, so listeners hear each
    // flip and not just new values.
    EXPECT_EQ(heard, (std::vector<int>{2, 1, 1}));

    // Reopened, the list shows the mask again.
    d->Hide();
    d->Show();
    EXPECT_EQ(States(*d), (std::vector<bool>{false, true, true, true}));
    // A script's selection while open updates the toggles.
    d->SelectIndexList("0");
    EXPECT_EQ(States(*d), (std::vector<bool>{true, false, false, false}));
}

// With 34 options the list still gets 34 toggles, but an int has bits for options 0 to 31 alone.
// Options 32 and 33 must therefore show as off, and must not wrap round onto bits 0 and 1.
TEST_F(MultiFuncDropdownTest, OptionsBeyondTheMaskAreIgnoredWithAWarning) {
    auto d = Make(34);
    d->SelectIndexList("0_31");
    d->Show();
    ASSERT_EQ(d->toggleListNum, 34);
    EXPECT_TRUE(Console::Contains(LogChannel::Warning, "34 options"));
    auto states = States(*d);
    EXPECT_TRUE(states[0]);
    EXPECT_TRUE(states[31]);
    EXPECT_FALSE(states[32]);
    EXPECT_FALSE(states[33]);
    int before = d->SelectIndexBitMark;
    // Drops the "34 options" warning from Show(), so the check below sees the one caused by the
    // toggle.
    Console::Clear();
    Toggles(*d)[33]->set_isOn(true);
    EXPECT_EQ(d->SelectIndexBitMark, before);
    EXPECT_EQ(d->value(), 33);  // the dropdown's value still follows
    EXPECT_TRUE(Console::Contains(LogChannel::Warning, "option 33"));
    EXPECT_EQ(d->GetSelectIndexList(), "0_31_");
}

}  // namespace
}  // namespace kz9::test
