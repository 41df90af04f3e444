/*
 * Turns the map type text into entries plus a list of issues. ReadMapTypeFile loads the bytes and
 * decodes them, then ParseMapTypes cuts the text at commas and checks one piece at a time,
 * counting line breaks as it goes so that an issue can name its line.
 */
#include "authoring/MapTypeFile.h"

#include <charconv>
#include <fstream>
#include <sstream>

#include "authoring/GbkText.h"

namespace kz9 {
namespace {

std::string_view Trim(std::string_view s, std::string_view chars) {
    auto b = s.find_first_not_of(chars);
    if (b == std::string_view::npos) return {};
    auto e = s.find_last_not_of(chars);
    return s.substr(b, e - b + 1);
}

int LinesIn(std::string_view s) {
    int n = 0;
    for (char c : s) n += c == '\n';
    return n;
}

}  // namespace

MapTypeList ParseMapTypes(std::string_view text, const std::string& file) {
    MapTypeList out;
    int line = 1;  // line at the start of the current entry
    std::size_t pos = 0;
    for (;;) {
        auto comma = text.find(',', pos);
        bool last = comma == std::string_view::npos;
        std::string_view entry = text.substr(pos, last ? std::string_view::npos : comma - pos);
        // The entry's own line: the first line holding something other than a line break.
        auto lead = entry.find_first_not_of("\r\n");
        int at = line + LinesIn(entry.substr(0, lead == std::string_view::npos ? entry.size() : lead));
        auto issue = [&](std::string what) { out.issues.push_back({file, at, std::move(what)}); };

        if (Trim(entry, " \t\r\n").empty()) {
            if (last && pos > 0) out.issues.push_back({file, line, "the file ends with \",\""});  // the comma's line
            else if (!last) issue("empty entry");
            // An empty file holds no entries and no fault.
        } else if (auto eq = entry.find('='); eq == std::string_view::npos) {
            issue("entry without \"=\": " + std::string(Trim(entry, " \t\r\n")));
        } else {
            // Only line breaks are trimmed here, so spaces around a name stay part of it.
            std::string_view name = Trim(entry.substr(0, eq), "\r\n");
            std::string_view num = Trim(entry.substr(eq + 1), " \t\r\n\v\f");
            std::int32_t value = 0;
            auto [p, ec] = std::from_chars(num.data(), num.data() + num.size(), value);
            // from_chars stops at the first character it cannot use, so the end pointer must be
            // checked too: "12x" would otherwise pass as 12. A number beyond 32 bits fails through
            // ec.
            if (num.empty() || ec != std::errc{} || p != num.data() + num.size())
                issue("bad number \"" + std::string(num) + "\" for \"" + std::string(name) + "\"");
            else
                out.entries.push_back({std::string(name), value});
        }
        if (last) break;
        // The count must move on before pos does, since it covers the text from the old pos up to
        // the comma.
        line += LinesIn(text.substr(pos, comma - pos));
        pos = comma + 1;
    }
    return out;
}

MapTypeList ReadMapTypeFile(const std::string& path) {
    // Binary mode leaves carriage returns in the text; the trims in ParseMapTypes drop them.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        MapTypeList out;
        out.issues.push_back({path, 0, "cannot read the file"});
        return out;
    }
    std::ostringstream buf;
    buf << in.rdbuf();
    return ParseMapTypes(DecodeGbk(buf.str()), path);
}

}  // namespace kz9
