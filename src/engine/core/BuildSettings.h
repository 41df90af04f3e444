#pragma once
// The build's constants (hosts, keys, app ids, tokens) come from config/settings/*.conf, compiled in
// as defaults, and an optional settings file read at start that overrides them key by key.
// Format: one "key = value" per line; '#' starts a comment line; blank lines are skipped; the value
// is the rest of the line with surrounding blanks removed. A malformed line or an unknown key is an
// error naming the file and the line.
#include <string>
#include <vector>

namespace kz9::engine {

class BuildSettings {
public:
    // Back to the compiled-in defaults.
    static void Reset();
    // Applies a settings file; throws std::runtime_error "<file>:<line>: <what>" on error.
    static void LoadFile(const std::string& path);
    static void LoadText(const std::string& text, const std::string& sourceName);

    // Throws std::out_of_range naming the key when it is not defined anywhere.
    static const std::string& Get(const std::string& key);
    static long long GetInt(const std::string& key);
    static double GetDouble(const std::string& key);
    static bool GetBool(const std::string& key);
    static bool Has(const std::string& key);
    static void Set(const std::string& key, std::string value);  // tests and the CLI
    static std::vector<std::string> Keys();
};

}  // namespace kz9::engine
