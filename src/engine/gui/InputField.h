#pragma once
// A one-line or multi-line text input. Typed text goes through the per-character validator (the
// content type's own rule unless onValidateInput is set); a validator answering U'\0' refuses the
// character. The text shows in textComponent, the placeholder while it is empty.
#include <boost/describe/enum.hpp>
#include <memory>
#include <string>

#include "engine/lua/Delegate.h"
#include "engine/gui/Selectable.h"
#include "engine/core/FieldTable.h"

namespace kz9::engine {

class Graphic;
class Text;

class InputField : public Selectable, public IPointerClickHandler, public ISubmitHandler, public IUpdateSelectedHandler {
public:
    enum class ContentType { Standard = 0, Autocorrected = 1, IntegerNumber = 2, DecimalNumber = 3, Alphanumeric = 4,
                             Name = 5, EmailAddress = 6, Password = 7, Pin = 8, Custom = 9 };
    enum class LineType { SingleLine = 0, MultiLineSubmit = 1, MultiLineNewline = 2 };
    // (text so far, insertion index in characters, the typed character) -> the character to insert.
    using Validator = Delegate<char32_t(const std::string& text, int charIndex, char32_t addedChar)>;

    std::string TypeName() const override { return "InputField"; }

    std::shared_ptr<Text> textComponent;
    std::shared_ptr<Graphic> placeholder;
    ContentType contentType = ContentType::Standard;
    LineType lineType = LineType::SingleLine;
    int characterLimit = 0;  // 0 = none
    bool readOnly = false;
    Validator onValidateInput;
    Delegate<void(const std::string&)> onValueChanged;
    Delegate<void(const std::string&)> onEndEdit;

    const std::string& text() const { return text_; }
    void set_text(const std::string& t) { SetText(t, true); }
    void SetTextWithoutNotify(const std::string& t) { SetText(t, false); }
    // After a template or the clone wrote the fields: the label shows the text.
    void OnFieldsLoaded() { SetText(text_, false); }
    bool isFocused() const { return focused_; }
    int caretPosition() const { return caret_; }  // in characters
    void set_caretPosition(int p);

    void ActivateInputField();
    void DeactivateInputField();
    // Types text at the caret, character by character through the validator.
    void AppendText(const std::string& utf8);
    void ProcessBackspace();
    // The content type's own rule for one character.
    char32_t Validate(const std::string& text, int pos, char32_t ch) const;

    void OnPointerClick(PointerEventData& e) override;
    void OnSubmit(BaseEventData&) override;
    void OnDeselect(BaseEventData& e) override;
    void OnUpdateSelected(BaseEventData&) override {}

private:
    void SetText(const std::string& t, bool notify);
    void UpdateLabel();
    std::string text_;
    int caret_ = 0;
    bool focused_ = false;
};

BOOST_DESCRIBE_ENUM(InputField::ContentType, Standard, Autocorrected, IntegerNumber, DecimalNumber, Alphanumeric, Name, EmailAddress, Password, Pin, Custom)
BOOST_DESCRIBE_ENUM(InputField::LineType, SingleLine, MultiLineSubmit, MultiLineNewline)
KZ9_FIELDS(InputField, Selectable,
    Prop("text", &InputField::text, &InputField::set_text).Quiet(&InputField::SetTextWithoutNotify),
    Field("textComponent", &InputField::textComponent),
    Field("placeholder", &InputField::placeholder),
    Field("characterLimit", &InputField::characterLimit),
    Field("contentType", &InputField::contentType),
    Field("lineType", &InputField::lineType),
    Field("readOnly", &InputField::readOnly),
    Prop("isFocused", &InputField::isFocused),
    Prop("caretPosition", &InputField::caretPosition, &InputField::set_caretPosition, kFieldNoTemplate | kFieldNoClone),
    Field("onValidateInput", &InputField::onValidateInput, kFieldNoClone),
    Field("onValueChanged", &InputField::onValueChanged, kFieldNoClone),
    Field("onEndEdit", &InputField::onEndEdit, kFieldNoClone))

}  // namespace kz9::engine
