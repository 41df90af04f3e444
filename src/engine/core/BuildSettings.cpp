/*
 * Keeps the build settings as one process-wide map from key to text. The compiled-in defaults are
 * parsed on first access, and settings texts loaded later may only override keys already in the
 * map. Values stay text until a typed getter converts them, so a badly typed value is reported
 * when it is read, not when it is loaded. The map has no lock, so changes must not run alongside
 * other access.
 */
#include "engine/core/BuildSettings.h"

#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>

#include "engine/core/StaticState.h"

namespace kz9::engine {

// Generated from config/settings/*.conf (cmake/BuildSettings.cmake).
extern const char* const kBuildSettingsDefaults;

namespace {

// Also strips '\r', which matters because LoadFile opens files in binary mode and Windows line
// ends arrive intact. A text of blanks only gives an empty string.
std::string Trim(std::string_view s) {
    auto b = s.find_first_not_of(" \t\r");
    if (b == std::string_view::npos) return {};
    auto e = s.find_last_not_of(" \t\r");
    return std::string(s.substr(b, e - b + 1));
}

bool ValidKey(const std::string& k) {
    if (k.empty()) return false;
    for (char c : k)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '_' || c == '-')) return false;
    return true;
}

struct Store {
    std::map<std::string, std::string> values;
    bool loaded = false;
};
Store& S() {
    static Store s;
    return s;
}

[[noreturn]] void Fail(const std::string& source, int line, const std::string& what) {
    throw std::runtime_error(source + ":" + std::to_string(line) + ": " + what);
}

// Parses "key = value" lines. With `allowNew` false a key the defaults do not know is an error.
// The "#file <name>" markers of the generated defaults switch the name used in messages.
void Parse(const std::string& text, std::string source, bool allowNew) {
    // Uses S() directly: calling EnsureDefaults belongs to the public methods, as this function is
    // what fills in the defaults.
    auto& values = S().values;
    std::map<std::string, std::string> parsed;
    std::istringstream in(text);
    std::string raw;
    int lineNo = 0;
    while (std::getline(in, raw)) {
        ++lineNo;
        std::string line = Trim(raw);
        if (allowNew && line.rfind("#file ", 0) == 0) {
            source = Trim(line.substr(6));
            lineNo = 0;
            continue;
        }
        if (line.empty() || line[0] == '#') continue;
        // Splits at the first '=', so the value may contain more of them: "url = a=b" gives key
        // "url" and value "a=b". An empty value is accepted.
        auto eq = line.find('=');
        if (eq == std::string::npos) Fail(source, lineNo, "expected \"key = value\", got \"" + line + "\"");
        std::string key = Trim(line.substr(0, eq));
        if (!ValidKey(key)) Fail(source, lineNo, "bad key \"" + key + "\"");
        if (!allowNew && !values.count(key)) Fail(source, lineNo, "unknown key \"" + key + "\"");
        // A key repeated within one text takes its last value.
        parsed[key] = Trim(line.substr(eq + 1));
    }
    // All or nothing: a bad line leaves the settings as they were.
    for (auto& [k, v] : parsed) values[k] = v;
}

void EnsureDefaults() {
    auto& s = S();
    if (s.loaded) return;
    s.loaded = true;
    Parse(kBuildSettingsDefaults, "defaults", true);
}

}  // namespace

void BuildSettings::Reset() {
    auto& s = S();
    s.values.clear();
    s.loaded = false;
    EnsureDefaults();
}

void BuildSettings::LoadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error(path + ":0: cannot read the settings file");
    std::ostringstream buf;
    buf << in.rdbuf();
    if (in.bad()) throw std::runtime_error(path + ":0: cannot read the settings file");
    LoadText(buf.str(), path);
}

void BuildSettings::LoadText(const std::string& text, const std::string& sourceName) {
    // The defaults must be in the map first, or each key of the text would be refused as unknown.
    EnsureDefaults();
    Parse(text, sourceName, false);
}

// The reference points into the map. Adding other keys leaves it valid, Set on the same key
// changes the text behind it, and Reset invalidates it.
const std::string& BuildSettings::Get(const std::string& key) {
    EnsureDefaults();
    auto& values = S().values;
    auto it = values.find(key);
    if (it == values.end()) throw std::out_of_range("build setting \"" + key + "\" is not defined");
    return it->second;
}

long long BuildSettings::GetInt(const std::string& key) {
    const std::string& v = Get(key);
    long long out = 0;
    auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), out, 10);
    // The whole text must be consumed: "12" passes, while "12x", "+5", an empty value and a number
    // too large for long long all throw.
    if (ec != std::errc() || end != v.data() + v.size() || v.empty())
        throw std::invalid_argument("build setting \"" + key + "\" is not an integer: \"" + v + "\"");
    return out;
}

double BuildSettings::GetDouble(const std::string& key) {
    const std::string& v = Get(key);
    char* end = nullptr;
    // strtod reports range errors only through errno and does not clear it on success, so a
    // leftover ERANGE would reject a good number.
    errno = 0;
    double out = std::strtod(v.c_str(), &end);
    if (v.empty() || end != v.c_str() + v.size() || errno == ERANGE)
        throw std::invalid_argument("build setting \"" + key + "\" is not a number: \"" + v + "\"");
    return out;
}

// The spellings are case-sensitive: "True" throws instead of counting as true or false.
bool BuildSettings::GetBool(const std::string& key) {
    const std::string& v = Get(key);
    if (v == "true" || v == "1" || v == "yes" || v == "on") return true;
    if (v == "false" || v == "0" || v == "no" || v == "off") return false;
    throw std::invalid_argument("build setting \"" + key + "\" is not true or false: \"" + v + "\"");
}

bool BuildSettings::Has(const std::string& key) {
    EnsureDefaults();
    return S().values.count(key) != 0;
}

// Skips the key checks that Parse makes, so it can add a new key; from then until Reset, LoadText
// accepts that key too.
void BuildSettings::Set(const std::string& key, std::string value) {
    EnsureDefaults();
    S().values[key] = std::move(value);
}

// Sorted by key, which is the map's own order.
std::vector<std::string> BuildSettings::Keys() {
    EnsureDefaults();
    std::vector<std::string> out;
    for (auto& [k, v] : S().values) out.push_back(k);
    return out;
}

KZ9_STATIC_RESET(BuildSettings) { BuildSettings::Reset(); }

}  // namespace kz9::engine
