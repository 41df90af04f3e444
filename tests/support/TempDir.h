#pragma once
// Temporary folders for tests, removed with everything in them when the object goes away, and a
// helper that zips a folder into a package.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace kz9::test {

class TempDir {
public:
    TempDir();  // a fresh folder under the system's temporary folder
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::string str() const { return path_.string(); }
    // this folder / relative
    std::filesystem::path operator/(std::string_view relative) const { return path_ / relative; }

    // Writes a file (creating its folders) and returns its absolute path.
    std::filesystem::path Write(std::string_view relative, std::string_view content) const;
    std::filesystem::path Write(std::string_view relative, const std::vector<std::uint8_t>& content) const;

private:
    std::filesystem::path path_;
};

// Whole-file helpers; ReadFile throws std::runtime_error when the file cannot be read.
std::string ReadFile(const std::filesystem::path& file);
std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& file);

// Zips every file under `dir` into `zipFile`, entries named by their relative path with '/'
// separators, each under `prefix` (e.g. "assets/"). Throws std::runtime_error on failure.
void ZipFolder(const std::filesystem::path& dir, const std::filesystem::path& zipFile,
               const std::string& prefix = "");

// A PNG (or JPEG, quality 90) picture of one colour, 0xRRGGBBAA, with the top-left pixel set to
// `corner` so tests can tell rows and columns apart.
std::vector<std::uint8_t> MakePng(int width, int height, std::uint32_t rgba, std::uint32_t corner);
std::vector<std::uint8_t> MakeJpeg(int width, int height, std::uint32_t rgba);

}  // namespace kz9::test
