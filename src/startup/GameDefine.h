#pragma once
// The define files (gameDefine.txt, ConstDefine.txt): "key = value" lines, "#" comment lines.
// Every pair goes to FirstUtil::GameDefineDic; the known keys also set FirstUtil's typed fields.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kz9 {

struct GameDefine {
    struct Result {
        std::optional<std::string> updateUrl;        // the last "update_url" value
        std::vector<std::string> serverlistUrls;     // every "serverlist_url" value, in file order
    };
    // Applies one define file's text. The caller puts `updateUrl` into UpdateWork::_updateUrl and
    // hands each server-list address to the newcomer-event region lookup. A value of an integer key
    // that is not a decimal integer keeps the field's value and logs an error.
    static Result Apply(std::string_view text);

    static std::string Trim(std::string_view s);
    // Pieces between every `sep`, empty ones kept ("a;;b" gives three).
    static std::vector<std::string> Split(std::string_view line, char sep);
    // Decimal integer with an optional sign; nothing for anything else (also empty).
    static std::optional<int> ParseInt(std::string_view s);
};

}  // namespace kz9
