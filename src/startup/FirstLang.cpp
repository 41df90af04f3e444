/*
 * Turns the text of a language file into the loading screen's static strings. Apply splits the
 * text into keys and values, collects them in a map, then writes the values whose key the table
 * kFields knows through the pointer stored there. ResetStatics walks the same table, so the table
 * alone decides which strings can be loaded and which are cleared.
 */
#include "startup/FirstLang.h"

#include <map>
#include <utility>
#include <vector>

#include "engine/console/Console.h"
#include "engine/core/StaticState.h"
#include "startup/FirstUtil.h"

namespace kz9 {
namespace {

// The number is used twice, as text and as a member name: KZ9_LANG_FIELD(4) gives {"FIRST_MSG_4",
// &FirstLang::FIRST_MSG_4}. A new string in the struct needs an entry here too, or Apply ignores
// its key and a reset leaves it filled.
#define KZ9_LANG_FIELD(n) {"FIRST_MSG_" #n, &FirstLang::FIRST_MSG_##n}
const std::pair<std::string_view, std::string*> kFields[] = {
    KZ9_LANG_FIELD(1),  KZ9_LANG_FIELD(2),  KZ9_LANG_FIELD(4),  KZ9_LANG_FIELD(8),  KZ9_LANG_FIELD(10),
    KZ9_LANG_FIELD(12), KZ9_LANG_FIELD(13), KZ9_LANG_FIELD(14), KZ9_LANG_FIELD(15), KZ9_LANG_FIELD(17),
    KZ9_LANG_FIELD(18), KZ9_LANG_FIELD(19), KZ9_LANG_FIELD(20), KZ9_LANG_FIELD(21), KZ9_LANG_FIELD(22),
    KZ9_LANG_FIELD(23), KZ9_LANG_FIELD(24), KZ9_LANG_FIELD(25), KZ9_LANG_FIELD(26), KZ9_LANG_FIELD(27),
    KZ9_LANG_FIELD(28), KZ9_LANG_FIELD(29), KZ9_LANG_FIELD(30), KZ9_LANG_FIELD(31), KZ9_LANG_FIELD(32),
    KZ9_LANG_FIELD(33), KZ9_LANG_FIELD(34),
};
#undef KZ9_LANG_FIELD

}  // namespace

std::string* FirstLang::Field(std::string_view key) {
    for (const auto& [name, field] : kFields)
        if (name == key) return field;
    return nullptr;
}

void FirstLang::Apply(std::string_view text) {
    std::map<std::string, std::string> pairs;
    for (const std::string& line : FirstUtil::ReadAllLines(text)) {
        std::vector<std::string> pieces;
        std::size_t start = 0;
        while (start <= line.size()) {
            std::size_t end = line.find('=', start);
            if (end == std::string::npos) end = line.size();
            // Empty pieces are dropped, so "K==a=" yields "K" and "a", and "K=" yields one piece
            // and is skipped below.
            if (end > start) pieces.push_back(line.substr(start, end - start));
            start = end + 1;
        }
        if (pieces.size() < 2) continue;
        std::string value = pieces[1];
        for (std::size_t i = 2; i < pieces.size(); ++i) value += "=" + pieces[i];
        if (!pairs.emplace(pieces[0], std::move(value)).second)
            engine::Console::Warning("FirstLang: repeated key " + pieces[0] + ", the first value is kept");
    }
    // Fields without a key in this text keep their earlier value, so applying a second file only
    // overlays the first.
    for (const auto& [key, value] : pairs)
        if (std::string* field = Field(key)) *field = value;
}

void FirstLang::ResetStatics() {
    for (const auto& entry : kFields) entry.second->clear();
}

KZ9_STATIC_RESET(FirstLang) { FirstLang::ResetStatics(); }

}  // namespace kz9
