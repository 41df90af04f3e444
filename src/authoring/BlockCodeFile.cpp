/*
 * Converts block grids between comma-separated text and a flat list of codes. Parsing goes on
 * after a bad row so that one pass reports the trouble in all rows. Codes from faulty rows may
 * therefore remain in the result, and a caller must look at the issues before using the grid.
 * FormatBlockCodes writes the layout that ParseBlockCodes reads.
 */
#include "authoring/BlockCodeFile.h"

#include <charconv>
#include <fstream>
#include <sstream>

namespace kz9 {

BlockCodes ParseBlockCodes(std::string_view text, const std::string& file) {
    BlockCodes out;
    int lineNo = 0;
    std::size_t pos = 0;
    while (pos < text.size()) {
        auto nl = text.find('\n', pos);
        std::string_view line = text.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos);
        pos = nl == std::string_view::npos ? text.size() : nl + 1;
        ++lineNo;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        // Blank lines add no row but do count in lineNo, so reported numbers match the file.
        if (line.find_first_not_of(" \t") == std::string_view::npos) continue;
        auto issue = [&](std::string what) { out.issues.push_back({file, lineNo, std::move(what)}); };
        int n = 0;
        bool ok = true;
        // Ends at the piece without a following comma. A trailing comma, as in "1,2,", leaves an
        // empty last piece and is reported as a bad code.
        for (std::size_t p = 0;;) {
            auto comma = line.find(',', p);
            std::string_view piece = line.substr(p, comma == std::string_view::npos ? std::string_view::npos : comma - p);
            while (!piece.empty() && (piece.front() == ' ' || piece.front() == '\t')) piece.remove_prefix(1);
            while (!piece.empty() && (piece.back() == ' ' || piece.back() == '\t')) piece.remove_suffix(1);
            std::int32_t v = 0;
            auto [end, ec] = std::from_chars(piece.data(), piece.data() + piece.size(), v);
            // The end check refuses "12x", where from_chars stops early after reading 12; ec
            // covers numbers outside 32 bits.
            if (piece.empty() || ec != std::errc() || end != piece.data() + piece.size()) {
                issue("bad code \"" + std::string(piece) + "\"");
                ok = false;
                break;
            }
            out.codes.push_back(v);
            ++n;
            if (comma == std::string_view::npos) break;
            p = comma + 1;
        }
        if (!ok) continue;
        // The first good row sets the width. After "1,2,3", a row "4,5" is reported but still
        // counted.
        if (out.height == 0) out.width = n;
        else if (n != out.width)
            issue("row of " + std::to_string(n) + " codes in a grid " + std::to_string(out.width) + " wide");
        ++out.height;
    }
    if (out.height == 0 && out.issues.empty()) out.issues.push_back({file, 0, "no rows"});
    return out;
}

BlockCodes ReadBlockCodeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        BlockCodes out;
        out.issues.push_back({path, 0, "cannot read the file"});
        return out;
    }
    std::ostringstream buf;
    buf << in.rdbuf();
    return ParseBlockCodes(buf.str(), path);
}

// Width 3 with the codes 1 to 6 gives "1,2,3\n4,5,6\n". A short last row also ends in a newline.
std::string FormatBlockCodes(int width, const std::vector<std::int32_t>& codes) {
    std::string out;
    if (width <= 0) return out;
    for (std::size_t i = 0; i < codes.size(); ++i) {
        out += std::to_string(codes[i]);
        out += (i + 1) % static_cast<std::size_t>(width) == 0 || i + 1 == codes.size() ? "\n" : ",";
    }
    return out;
}

}  // namespace kz9
