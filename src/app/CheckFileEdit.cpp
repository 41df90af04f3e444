/*
 * Edits check.txt in memory as a list of non-empty lines, each read as package id, update root and
 * server list separated by semicolons. The constructor splits the text, SetEntry changes or
 * appends an entry, and Text joins the lines again. The Bad functions return a message for a value
 * they refuse and nothing for one they accept. SetEntry does not call them, so a caller has to
 * check values first; Problems inspects the lines already held.
 */
#include "app/CheckFileEdit.h"

#include "startup/GameDefine.h"

namespace kz9::app {
namespace {

bool HasHtml(const std::string& s) {
    return s.find("html") != std::string::npos || s.find("HTML") != std::string::npos;
}

// Empty pieces keep their separators, so the pieces a, nothing and c give a;;c and the later
// fields hold their positions.
std::string Join(const std::vector<std::string>& pieces, char sep) {
    std::string out;
    for (std::size_t i = 0; i < pieces.size(); ++i) out += (i ? std::string(1, sep) : "") + pieces[i];
    return out;
}

std::optional<std::string> BadUrl(const std::string& what, const std::string& url) {
    if (url.find_first_of(";|\r\n") != std::string::npos)
        return what + " \"" + url + "\" holds a ';', '|' or line break, which split check.txt's entries";
    if (HasHtml(url)) return what + " \"" + url + "\" contains \"html\": hosts take such a check file for a web page";
    std::string rest = url;
    // Removes each {0} first, so any brace still left belongs to something else.
    for (std::size_t at; (at = rest.find("{0}")) != std::string::npos;) rest.erase(at, 3);
    if (rest.find_first_of("{}") != std::string::npos)
        return what + " \"" + url + "\" has braces other than the time-stamp placeholder {0}";
    // rfind with position 0 is a prefix test. It is case-sensitive, and it also refuses an empty
    // URL.
    if (url.rfind("http://", 0) != 0 && url.rfind("https://", 0) != 0)
        return what + " \"" + url + "\" is not an http:// or https:// URL";
    return std::nullopt;
}

}  // namespace

// Either \n or \r ends a line, so \r\n produces an empty line that is dropped. Blank lines vanish
// the same way, and Text writes \n endings only.
CheckFileEdit::CheckFileEdit(std::string text) {
    std::string line;
    for (char c : text) {
        if (c == '\n' || c == '\r') {
            if (!line.empty()) lines_.push_back(line);
            line.clear();
        } else {
            line += c;
        }
    }
    if (!line.empty()) lines_.push_back(line);
}

void CheckFileEdit::SetEntry(const std::string& packageId, const std::optional<std::string>& updateRoot,
                             const std::optional<std::string>& serverList) {
    for (auto& line : lines_) {
        auto pieces = GameDefine::Split(line, ';');
        if (pieces[0] != packageId) continue;
        // A short entry is padded so both fields exist: a bare id with only a server list set
        // becomes id;;list. Pieces beyond the third are kept.
        if (pieces.size() < 3) pieces.resize(3);
        if (updateRoot) pieces[1] = *updateRoot;
        if (serverList) pieces[2] = *serverList;
        line = Join(pieces, ';');
        return;
    }
    // No line had this id, so a new one is appended; a value that was not given becomes an empty
    // field.
    lines_.push_back(packageId + ";" + updateRoot.value_or("") + ";" + serverList.value_or(""));
}

std::vector<std::string> CheckFileEdit::Problems(const std::string& packageId) const {
    std::vector<std::string> out;
    std::string bareRoot;
    for (const auto& line : lines_)
        if (auto pieces = GameDefine::Split(line, ';'); pieces[0] == packageId && pieces.size() > 1) bareRoot = pieces[1];
    // A second pass is needed because an entry for one package version may stand before the bare
    // id it is compared with.
    for (const auto& line : lines_) {
        if (HasHtml(line))
            out.push_back("check.txt line \"" + line + "\" contains \"html\": hosts take the whole file for a web page");
        auto pieces = GameDefine::Split(line, ';');
        // "<id>_<package version>" entries win over the bare id for that package version.
        if (!bareRoot.empty() && pieces[0].rfind(packageId + "_", 0) == 0 && pieces.size() > 1 && !pieces[1].empty() &&
            pieces[1] != bareRoot)
            out.push_back("check.txt entry " + pieces[0] + " names the update root " + pieces[1] + ", which wins over " +
                          bareRoot + " for that package version");
        if (pieces[0] == packageId && pieces.size() > 1 && !pieces[1].empty())
            if (auto bad = BadUpdateRoot(pieces[1])) out.push_back(*bad);
    }
    return out;
}

std::string CheckFileEdit::Text() const {
    std::string out;
    for (const auto& line : lines_) out += line + "\n";
    return out;
}

std::optional<std::string> CheckFileEdit::BadPackageId(const std::string& id) {
    if (id.empty()) return "the package id is empty";
    if (id.find_first_of(";|,= \t\r\n") != std::string::npos)
        return "package id \"" + id + "\" holds a separator of check.txt (';', '|', ',', '=' or a blank)";
    if (HasHtml(id)) return "package id \"" + id + "\" contains \"html\": hosts take such a check file for a web page";
    return std::nullopt;
}

std::optional<std::string> CheckFileEdit::BadUpdateRoot(const std::string& url) {
    // This must come first: it refuses an empty string, on which back() below would be undefined.
    if (auto bad = BadUrl("update root", url)) return bad;
    // Hosts append "<version>/" and file names to it.
    if (url.back() != '/') return "update root \"" + url + "\" must end with '/'";
    return std::nullopt;
}

std::optional<std::string> CheckFileEdit::BadServerList(const std::string& url) { return BadUrl("server list", url); }

}  // namespace kz9::app
