#pragma once
// An input field that refuses emoji while the player types or pastes: every character is checked
// against InputPatternList (regular expressions over UTF-16) with one space on each side, and a
// match refuses it. The list starts with the dingbats and the surrogate code units, which every
// character outside the basic plane (most emoji) is made of.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/FieldTable.h"
#include "engine/gui/InputField.h"

namespace kz9 {

class Utf16Pattern;

class PlimInputField : public engine::InputField {
public:
    static constexpr const char* kDingbats = "[\\u2702-\\u27B0]";
    static constexpr const char* kSurrogates = "\\p{Cs}";

    std::string TypeName() const override { return "PlimInputField"; }
    void Awake() override;

    // Tried in order; a script may edit the list directly.
    std::vector<std::string> InputPatternList;

    // The field's validator: the character, or U'\0' when a pattern matches " {c} ".
    char32_t PlimOnValidateInput(const std::string& text, int charIndex, char32_t addedChar);
    // Whether any pattern matches somewhere in `s`.
    bool IsEmojiStr(const std::string& s);
    void AddPattern(const std::string& pattern);
    void RemovePattern(const std::string& pattern);
    void RemovePatternIndex(int index);
    void ClearPatterns() { InputPatternList.clear(); }

private:
    bool Matches(std::u16string_view units);
    // The compiled form of each list entry, refreshed when the list changed.
    std::vector<std::string> compiledFor_;
    std::vector<std::shared_ptr<const Utf16Pattern>> compiled_;
    std::u16string probe_;
};

// The patterns are set when the component wakes, so templates and the clone do not carry them.
KZ9_FIELDS(PlimInputField, engine::InputField,
    Field("InputPatternList", &PlimInputField::InputPatternList, engine::kFieldNoTemplate | engine::kFieldNoClone))

}  // namespace kz9
