/*
 * Refuses single characters and tests whole strings through one shared search, Matches. Awake
 * fills the pattern list and installs the validator; later edits touch only the list, and the next
 * search notices them.
 */
#include "ui/input/PlimInputField.h"

#include <algorithm>

#include "ui/input/Utf16Pattern.h"

namespace kz9 {

void PlimInputField::Awake() {
    InputField::Awake();
    // Cleared after the base class wakes, so the field starts with exactly these two patterns
    // whatever the list held before.
    InputPatternList.clear();
    InputPatternList.emplace_back(kDingbats);
    InputPatternList.emplace_back(kSurrogates);
    onValidateInput = Validator([this](const std::string& text, int charIndex, char32_t addedChar) {
        return PlimOnValidateInput(text, charIndex, addedChar);
    });
}

char32_t PlimInputField::PlimOnValidateInput(const std::string&, int, char32_t addedChar) {
    if (InputPatternList.empty()) return addedChar;
    probe_.clear();
    probe_ += u' ';
    // U+1F600 becomes D83D DE00 between the spaces, so kSurrogates matches and the character is
    // refused.
    AppendUtf16(probe_, addedChar);
    probe_ += u' ';
    return Matches(probe_) ? U'\0' : addedChar;
}

bool PlimInputField::IsEmojiStr(const std::string& s) { return Matches(ToUtf16(s)); }

bool PlimInputField::Matches(std::u16string_view units) {
    // Comparing the whole list catches direct script edits and reordering; unchanged lists skip
    // the rebuild.
    if (compiledFor_ != InputPatternList) {
        compiled_.clear();
        for (const auto& p : InputPatternList) compiled_.push_back(Utf16Pattern::Get(p));
        compiledFor_ = InputPatternList;
    }
    for (const auto& p : compiled_)
        if (p->Search(units)) return true;
    return false;
}

void PlimInputField::AddPattern(const std::string& pattern) {
    if (std::find(InputPatternList.begin(), InputPatternList.end(), pattern) == InputPatternList.end())
        InputPatternList.push_back(pattern);
}

void PlimInputField::RemovePattern(const std::string& pattern) {
    auto it = std::find(InputPatternList.begin(), InputPatternList.end(), pattern);
    if (it != InputPatternList.end()) InputPatternList.erase(it);
}

void PlimInputField::RemovePatternIndex(int index) {
    if (index >= 0 && static_cast<std::size_t>(index) < InputPatternList.size())
        InputPatternList.erase(InputPatternList.begin() + index);
}

}  // namespace kz9
