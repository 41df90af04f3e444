#include "support/TempDir.h"

#include <zip.h>

#include <atomic>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <unistd.h>

namespace kz9::test {
namespace fs = std::filesystem;

TempDir::TempDir() {
    static std::atomic<unsigned> counter{0};
    std::random_device rd;
    for (int attempt = 0; attempt < 100; ++attempt) {
        auto name = "kz9-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + "-" +
                    std::to_string(rd() % 1000000);
        auto p = fs::temp_directory_path() / name;
        if (fs::create_directory(p)) {
            path_ = p;
            return;
        }
    }
    throw std::runtime_error("TempDir: cannot create a temporary folder");
}

TempDir::~TempDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
}

fs::path TempDir::Write(std::string_view relative, std::string_view content) const {
    auto p = path_ / relative;
    fs::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    if (!out) throw std::runtime_error("TempDir: cannot write " + p.string());
    return p;
}

fs::path TempDir::Write(std::string_view relative, const std::vector<std::uint8_t>& content) const {
    return Write(relative, std::string_view(reinterpret_cast<const char*>(content.data()), content.size()));
}

std::string ReadFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + file.string());
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::vector<std::uint8_t> ReadBytes(const fs::path& file) {
    auto s = ReadFile(file);
    return {s.begin(), s.end()};
}

void ZipFolder(const fs::path& dir, const fs::path& zipFile, const std::string& prefix) {
    int err = 0;
    zip_t* z = zip_open(zipFile.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (!z) throw std::runtime_error("ZipFolder: cannot create " + zipFile.string());
    for (auto& e : fs::recursive_directory_iterator(dir)) {
        if (!e.is_regular_file()) continue;
        auto name = prefix + fs::relative(e.path(), dir).generic_string();
        zip_source_t* src = zip_source_file(z, e.path().c_str(), 0, -1);
        if (!src || zip_file_add(z, name.c_str(), src, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8) < 0) {
            if (src) zip_source_free(src);
            std::string why = zip_strerror(z);
            zip_discard(z);
            throw std::runtime_error("ZipFolder: " + name + ": " + why);
        }
    }
    if (zip_close(z) < 0) {
        std::string why = zip_strerror(z);
        zip_discard(z);
        throw std::runtime_error("ZipFolder: " + why);
    }
}

}  // namespace kz9::test
