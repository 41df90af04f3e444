#pragma once
// The loading screen's texts, filled from the language file (FirstLang.txt or
// Langs/<lang>/FirstLang.txt): "KEY=value" lines, keys and values taken as written.
#include <string>
#include <string_view>

namespace kz9 {

struct FirstLang {
    static inline std::string FIRST_MSG_1, FIRST_MSG_2, FIRST_MSG_4, FIRST_MSG_8, FIRST_MSG_10,
        FIRST_MSG_12, FIRST_MSG_13, FIRST_MSG_14, FIRST_MSG_15, FIRST_MSG_17, FIRST_MSG_18,
        FIRST_MSG_19, FIRST_MSG_20, FIRST_MSG_21, FIRST_MSG_22, FIRST_MSG_23, FIRST_MSG_24,
        FIRST_MSG_25, FIRST_MSG_26, FIRST_MSG_27, FIRST_MSG_28, FIRST_MSG_29, FIRST_MSG_30,
        FIRST_MSG_31, FIRST_MSG_32, FIRST_MSG_33, FIRST_MSG_34;

    // InitLang: each line split at "=" with empty pieces dropped; one piece is ignored, the value
    // is the second and later pieces joined with one "=". A key that names a field sets it; other
    // keys are ignored; a repeated key keeps its first value (with a console warning).
    static void Apply(std::string_view text);
    // The field named `key`, or null.
    static std::string* Field(std::string_view key);
    static void ResetStatics();
};

}  // namespace kz9
