// The emoji-refusing input field for scripts.
#include "engine/lua/LuaExport.h"

#include "ui/input/PlimInputField.h"

namespace kz9 {

// InputPatternList is not named here: Fields() takes it from the KZ9_FIELDS table. Scripts may
// change it directly or through these methods, since Matches compares the list before each search.
KZ9_LUA_EXPORTS(UiInput) {
    x.Class<PlimInputField>("PlimInputField")
        .Base<engine::InputField>()
        .Fields()
        .Method("PlimOnValidateInput", &PlimInputField::PlimOnValidateInput)
        .Method("IsEmojiStr", &PlimInputField::IsEmojiStr)
        .Method("AddPattern", &PlimInputField::AddPattern)
        .Method("RemovePattern", &PlimInputField::RemovePattern)
        .Method("RemovePatternIndex", &PlimInputField::RemovePatternIndex)
        .Method("ClearPatterns", &PlimInputField::ClearPatterns);
}

}  // namespace kz9
