#pragma once
// Builds archives (.ab) and packages for the tools. Entries are written in name order with a fixed
// time stamp, so the same input always gives the same bytes (and the same checksum).
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace kz9::engine {

class ArchiveWriter {
public:
    // Throws std::runtime_error when the entry name is empty, absolute, has a ".." part, or is taken.
    void Add(const std::string& entry, std::vector<std::uint8_t> bytes);
    void AddFile(const std::string& entry, const std::filesystem::path& file);
    // Every regular file under `dir`, named `prefix` + its relative path ('/' separators).
    void AddFolder(const std::filesystem::path& dir, const std::string& prefix = "");
    // Every .lua file under `dir` as a text asset named by its relative path with '/' turned into
    // '.' and without the extension ("First/FirstLua.lua" -> asset "First.FirstLua").
    // Returns the number of scripts.
    std::size_t AddScripts(const std::filesystem::path& dir);

    std::size_t size() const { return entries_.size(); }
    std::vector<std::uint8_t> ToBytes() const;
    // Writes through a temporary file renamed over `out`, so a failed write leaves `out` as it was.
    void WriteFile(const std::filesystem::path& out) const;

private:
    std::map<std::string, std::vector<std::uint8_t>> entries_;
};

// Whole-file helpers for the tools; throw std::runtime_error naming the file.
std::vector<std::uint8_t> ReadWholeFile(const std::filesystem::path& file);
void WriteFileReplacing(const std::filesystem::path& file, const std::vector<std::uint8_t>& bytes);

}  // namespace kz9::engine
