#pragma once
// The key-value preference store: integers, floats and strings by key, on SQLite in the writable
// folder. Every set is written through at once (each its own transaction), so what was set survives
// a killed process; Save() also checkpoints the journal.
#include <memory>
#include <string>

namespace kz9::engine {

class Prefs {
public:
    // Opens (creating) the store file. Throws std::runtime_error naming the file on failure.
    static void Open(const std::string& path);
    // The store's file in a writable folder.
    static std::string PathIn(const std::string& dataFolder);
    static void Close();
    static bool IsOpen();

    static void SetInt(const std::string& key, long long value);
    static long long GetInt(const std::string& key, long long defaultValue = 0);
    static void SetFloat(const std::string& key, double value);
    static double GetFloat(const std::string& key, double defaultValue = 0);
    static void SetString(const std::string& key, const std::string& value);
    static std::string GetString(const std::string& key, const std::string& defaultValue = {});
    static bool HasKey(const std::string& key);
    static void DeleteKey(const std::string& key);
    static void DeleteAll();
    static void Save();
};

}  // namespace kz9::engine
