/*
 * Gives tests a folder of their own on disk, and the files, zip packages and pictures to fill it
 * with. Pictures are built as raw RGBA pixels and encoded in memory, so their bytes can go
 * straight to Write or into a server's answer. Failures surface as exceptions, except in the
 * folder's destructor, which swallows them.
 */
#include "support/TempDir.h"

#include <zip.h>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include <stb_image_write.h>
#pragma GCC diagnostic pop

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
        // The process id separates test binaries running side by side, the counter separates
        // folders within one process, and the random part avoids leftovers of an earlier process
        // with the same id.
        auto name = "kz9-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + "-" +
                    std::to_string(rd() % 1000000);
        auto p = fs::temp_directory_path() / name;
        // False means the name already exists, so another is tried; an existing folder is not
        // adopted, since the destructor would delete its content. Other errors throw at once.
        if (fs::create_directory(p)) {
            path_ = p;
            return;
        }
    }
    throw std::runtime_error("TempDir: cannot create a temporary folder");
}

TempDir::~TempDir() {
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing out of a destructor.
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
        // The source only names the file; libzip reads its content in zip_close, so the files must
        // stay in place until then.
        zip_source_t* src = zip_source_file(z, e.path().c_str(), 0, -1);
        if (!src || zip_file_add(z, name.c_str(), src, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8) < 0) {
            // zip_file_add takes ownership of the source only when it succeeds, so after a failure
            // it is freed here.
            if (src) zip_source_free(src);
            // Copied before zip_discard, which frees the archive that owns the message.
            std::string why = zip_strerror(z);
            zip_discard(z);
            throw std::runtime_error("ZipFolder: " + name + ": " + why);
        }
    }
    // The archive is written here. When that fails the handle stays open and still has to be
    // discarded.
    if (zip_close(z) < 0) {
        std::string why = zip_strerror(z);
        zip_discard(z);
        throw std::runtime_error("ZipFolder: " + why);
    }
}

namespace {
std::vector<std::uint8_t> Pixels(int w, int h, std::uint32_t rgba, std::uint32_t corner) {
    std::vector<std::uint8_t> px(static_cast<std::size_t>(w) * h * 4);
    // Spreads the colour from the high byte down, whatever the machine's byte order: 0x11223344
    // becomes the bytes 11 22 33 44, read as R, G, B, A.
    for (std::size_t i = 0; i < px.size(); i += 4)
        for (int c = 0; c < 4; ++c) px[i + c] = static_cast<std::uint8_t>(rgba >> (24 - 8 * c));
    // Overwrites the first pixel, so the picture needs at least one.
    for (int c = 0; c < 4; ++c) px[c] = static_cast<std::uint8_t>(corner >> (24 - 8 * c));
    return px;
}
// The encoder may deliver its output in several pieces, so each is added at the end of the vector
// passed as ctx.
void Append(void* ctx, void* data, int size) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(ctx);
    out->insert(out->end(), static_cast<std::uint8_t*>(data), static_cast<std::uint8_t*>(data) + size);
}
}  // namespace

std::vector<std::uint8_t> MakePng(int width, int height, std::uint32_t rgba, std::uint32_t corner) {
    auto px = Pixels(width, height, rgba, corner);
    std::vector<std::uint8_t> out;
    // The last argument is the row stride: four bytes a pixel with no padding.
    if (!stbi_write_png_to_func(&Append, &out, width, height, 4, px.data(), width * 4))
        throw std::runtime_error("MakePng failed");
    return out;
}

std::vector<std::uint8_t> MakeJpeg(int width, int height, std::uint32_t rgba) {
    // The corner gets the same colour as the rest, so a JPEG has no marker pixel.
    auto px = Pixels(width, height, rgba, rgba);
    std::vector<std::uint8_t> out;
    if (!stbi_write_jpg_to_func(&Append, &out, width, height, 4, px.data(), 90))
        throw std::runtime_error("MakeJpeg failed");
    return out;
}

}  // namespace kz9::test
