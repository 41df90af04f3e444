/*
 * Keeps the text as UTF-8 but edits it as decoded characters, so the caret and the limit count
 * characters, not bytes. Typed text passes the line, limit and validator checks one character at a
 * time, while text set from code gets only the line and limit rules. Both routes end in
 * UpdateLabel and then, unless silenced, onValueChanged. Focus is a separate state, entered by
 * click or submit and left by submit or deselect.
 */
#include "engine/gui/InputField.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/gui/Graphic.h"
#include "engine/gui/Text.h"
#include "engine/gui/TextGenerator.h"

namespace kz9::engine {

namespace {
bool IsDigit(char32_t c) { return c >= U'0' && c <= U'9'; }
bool IsLetter(char32_t c) { return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z'); }
}  // namespace

void InputField::SetText(const std::string& t, bool notify) {
    std::u32string chars = DecodeUtf8(t);
    // Line breaks go before the limit is applied, so they use none of it: with limit 3, "a\nbc" is
    // kept as "abc".
    if (lineType == LineType::SingleLine)
        chars.erase(std::remove_if(chars.begin(), chars.end(), [](char32_t c) { return c == U'\n' || c == U'\r'; }),
                    chars.end());
    if (characterLimit > 0 && static_cast<int>(chars.size()) > characterLimit) chars.resize(static_cast<std::size_t>(characterLimit));
    std::string clean = EncodeUtf8(chars);
    // Done before the equality return so that the caret stays within the text on either path.
    caret_ = std::min(caret_, static_cast<int>(chars.size()));
    if (clean == text_) return;
    text_ = std::move(clean);
    UpdateLabel();
    if (notify) onValueChanged(text_);
}

void InputField::UpdateLabel() {
    if (textComponent) {
        // One star per character, not per byte, so a two-byte letter shows a single star.
        if (contentType == ContentType::Password || contentType == ContentType::Pin)
            textComponent->set_text(std::string(DecodeUtf8(text_).size(), '*'));
        else
            textComponent->set_text(text_);
    }
    if (placeholder) placeholder->set_enabled(text_.empty());
}

void InputField::set_caretPosition(int p) {
    // The length itself is a valid position: the caret then stands after the last character.
    caret_ = std::clamp(p, 0, static_cast<int>(DecodeUtf8(text_).size()));
}

void InputField::ActivateInputField() {
    if (!IsInteractable()) return;
    focused_ = true;
    caret_ = static_cast<int>(DecodeUtf8(text_).size());
}

void InputField::DeactivateInputField() {
    // Fires onEndEdit once per focus: after a submit has ended the edit, the later deselect finds
    // focused_ false and does nothing.
    if (!focused_) return;
    focused_ = false;
    onEndEdit(text_);
}

char32_t InputField::Validate(const std::string& text, int pos, char32_t ch) const {
    switch (contentType) {
        case ContentType::IntegerNumber:
        case ContentType::Pin:
            if (IsDigit(ch)) return ch;
            // Pin shares the digit rule but takes no sign. For an integer, typing '-' at position
            // 0 of "12" gives "-12"; anywhere else it is refused.
            if (ch == U'-' && pos == 0 && text.find('-') == std::string::npos && contentType == ContentType::IntegerNumber)
                return ch;
            return 0;
        case ContentType::DecimalNumber:
            if (IsDigit(ch)) return ch;
            if (ch == U'-' && pos == 0 && text.find('-') == std::string::npos) return ch;
            if (ch == U'.' && text.find('.') == std::string::npos) return ch;
            return 0;
        case ContentType::Alphanumeric:
            return IsDigit(ch) || IsLetter(ch) ? ch : 0;
        case ContentType::EmailAddress:
            if (IsDigit(ch) || IsLetter(ch) || ch == U'@' || ch == U'.' || ch == U'_' || ch == U'-' || ch == U'+') return ch;
            return 0;
        default:
            return ch;
    }
}

void InputField::AppendText(const std::string& utf8) {
    if (readOnly) return;
    std::u32string cur = DecodeUtf8(text_);
    // Lets a call that inserts nothing end silently. Typing "12a3" into an empty integer field
    // inserts 1, 2 and 3 and reports "123" in one onValueChanged.
    bool changed = false;
    for (char32_t ch : DecodeUtf8(utf8)) {
        if ((ch == U'\n' || ch == U'\r') && lineType != LineType::MultiLineNewline) continue;
        if (characterLimit > 0 && static_cast<int>(cur.size()) >= characterLimit) break;
        // Encoded again for each character so that the validator sees those already accepted in
        // this call, such as an earlier '.'.
        std::string now = EncodeUtf8(cur);
        char32_t out = onValidateInput ? onValidateInput(now, caret_, ch) : Validate(now, caret_, ch);
        // A refusal skips this character alone, whereas reaching the limit above ends the loop.
        if (out == 0) continue;
        cur.insert(cur.begin() + caret_, out);
        ++caret_;
        changed = true;
    }
    if (!changed) return;
    text_ = EncodeUtf8(cur);
    UpdateLabel();
    onValueChanged(text_);
}

void InputField::ProcessBackspace() {
    if (readOnly || caret_ <= 0) return;
    std::u32string cur = DecodeUtf8(text_);
    // Removes a whole character however many bytes it takes in text_.
    cur.erase(cur.begin() + (caret_ - 1));
    --caret_;
    text_ = EncodeUtf8(cur);
    UpdateLabel();
    onValueChanged(text_);
}

void InputField::OnPointerClick(PointerEventData& e) {
    if (e.button == PointerEventData::InputButton::Left) ActivateInputField();
}

void InputField::OnSubmit(BaseEventData&) {
    if (focused_) DeactivateInputField();
    else ActivateInputField();
}

void InputField::OnDeselect(BaseEventData& e) {
    // The base class handles the deselection before onEndEdit can run a handler.
    Selectable::OnDeselect(e);
    DeactivateInputField();
}

}  // namespace kz9::engine
