/*
 * Collects named byte blocks in memory and turns them into a zip. The calls that add files or
 * folders all end in Add, which checks the name and stores the bytes in a sorted map. ToBytes then
 * builds the zip in a memory source and reads it back, leaving the map unchanged, so more entries
 * can be added afterwards. Nothing reaches the disk until WriteFile passes those bytes to the
 * replacing writer.
 */
#include "engine/assets/ArchiveWriter.h"

#include <zip.h>

#include <cstdio>
#include <fstream>
#include <random>
#include <stdexcept>

namespace kz9::engine {
namespace fs = std::filesystem;

namespace {
// 1 January 1980, the earliest zip time: the archive's bytes then do not depend on when it was built.
constexpr time_t kFixedTime = 315532800 + 12 * 3600;

std::string ZipText(zip_error_t* e) { return zip_error_strerror(e); }
}  // namespace

std::vector<std::uint8_t> ReadWholeFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + file.string());
    std::vector<std::uint8_t> out((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) throw std::runtime_error("cannot read " + file.string());
    return out;
}

void WriteFileReplacing(const fs::path& file, const std::vector<std::uint8_t>& bytes) {
    if (file.has_parent_path()) fs::create_directories(file.parent_path());
    fs::path tmp = file;
    // The temporary file sits beside the target so that the rename stays within one folder, and
    // the random suffix makes a clash between two writers unlikely.
    tmp += ".tmp" + std::to_string(std::random_device{}() % 1000000);
    {
        // The inner block closes the stream before the rename below.
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        // Flushing here brings out a failed write, such as a full disk, while the target is still
        // untouched.
        out.flush();
        if (!out) {
            std::error_code ec;
            fs::remove(tmp, ec);
            throw std::runtime_error("cannot write " + file.string());
        }
    }
    std::error_code ec;
    fs::rename(tmp, file, ec);
    if (ec) {
        fs::remove(tmp, ec);
        throw std::runtime_error("cannot write " + file.string() + ": " + ec.message());
    }
}

void ArchiveWriter::Add(const std::string& entry, std::vector<std::uint8_t> bytes) {
    fs::path p(entry);
    bool bad = entry.empty() || entry.front() == '/' || entry.back() == '/';
    // Whole path parts are compared, so "a/../b" is refused while "a..b" passes.
    for (auto& part : p)
        if (part == "..") bad = true;
    if (bad) throw std::runtime_error("bad entry name '" + entry + "'");
    // emplace does not overwrite, so on a repeated name the first entry stays and the caller gets
    // the exception.
    if (!entries_.emplace(entry, std::move(bytes)).second)
        throw std::runtime_error("two files give the entry '" + entry + "'");
}

void ArchiveWriter::AddFile(const std::string& entry, const fs::path& file) { Add(entry, ReadWholeFile(file)); }

void ArchiveWriter::AddFolder(const fs::path& dir, const std::string& prefix) {
    if (!fs::is_directory(dir)) throw std::runtime_error("not a folder: " + dir.string());
    // The prefix is joined as it stands, so a folder prefix needs its own slash: "ui/" and
    // "bg.png" give "ui/bg.png".
    for (auto& e : fs::recursive_directory_iterator(dir))
        if (e.is_regular_file()) AddFile(prefix + fs::relative(e.path(), dir).generic_string(), e.path());
}

std::size_t ArchiveWriter::AddScripts(const fs::path& dir) {
    if (!fs::is_directory(dir)) throw std::runtime_error("not a folder: " + dir.string());
    std::size_t n = 0;
    for (auto& e : fs::recursive_directory_iterator(dir)) {
        if (!e.is_regular_file() || e.path().extension() != ".lua") continue;
        fs::path rel = fs::relative(e.path(), dir);
        // Only the last extension goes. Because separators become dots, "a/b.lua" and "a.b.lua"
        // both give the entry "a.b.lua", and the second one makes Add throw.
        rel.replace_extension();
        std::string name = rel.generic_string();
        for (auto& c : name)
            if (c == '/') c = '.';
        // The stored entry keeps ".lua" so the archive's reader knows it as a text asset named `name`.
        AddFile(name + ".lua", e.path());
        ++n;
    }
    return n;
}

std::vector<std::uint8_t> ArchiveWriter::ToBytes() const {
    // libzip writes nothing for an empty archive; an end-of-directory record alone is a valid zip.
    if (entries_.empty()) {
        // The record is 22 bytes long when it has no comment; after the signature, zeros state
        // that there are no entries.
        std::vector<std::uint8_t> empty(22, 0);
        empty[0] = 'P', empty[1] = 'K', empty[2] = 5, empty[3] = 6;
        return empty;
    }
    zip_error_t err;
    zip_error_init(&err);
    zip_source_t* mem = zip_source_buffer_create(nullptr, 0, 0, &err);
    if (!mem) throw std::runtime_error("cannot build archive: " + ZipText(&err));
    // The archive handle releases its own reference when closed or discarded. This extra one keeps
    // the source alive so that the result can be read back.
    zip_source_keep(mem);
    zip_t* z = zip_open_from_source(mem, ZIP_TRUNCATE, &err);
    if (!z) {
        zip_source_free(mem);
        throw std::runtime_error("cannot build archive: " + ZipText(&err));
    }
    // Always throws, so the code after a call to it can rely on success. The error text is copied
    // first because discarding frees the handle it comes from.
    auto fail = [&](const std::string& what) {
        std::string why = what + ": " + zip_strerror(z);
        zip_discard(z);
        zip_source_free(mem);
        throw std::runtime_error("cannot build archive: " + why);
    };
    for (auto& [name, bytes] : entries_) {
        // The last argument 0 leaves the buffer with the map. libzip reads it only in zip_close,
        // so the entries must stay in place until then.
        zip_source_t* s = zip_source_buffer(z, bytes.data(), bytes.size(), 0);
        if (!s) fail(name);
        zip_int64_t idx = zip_file_add(z, name.c_str(), s, ZIP_FL_ENC_UTF_8);
        if (idx < 0) {
            // Adding a file takes over the source only on success, so after a failure it is freed
            // here.
            zip_source_free(s);
            fail(name);
        }
        zip_file_set_mtime(z, static_cast<zip_uint64_t>(idx), kFixedTime, 0);
    }
    // The archive is actually written here. A failed close leaves the handle open, which is why
    // fail can still discard it.
    if (zip_close(z) < 0) fail("close");

    std::vector<std::uint8_t> out;
    if (zip_source_open(mem) < 0) {
        zip_source_free(mem);
        throw std::runtime_error("cannot read back the built archive");
    }
    zip_source_seek(mem, 0, SEEK_END);
    zip_int64_t size = zip_source_tell(mem);
    zip_source_seek(mem, 0, SEEK_SET);
    out.resize(static_cast<std::size_t>(size < 0 ? 0 : size));
    zip_int64_t got = out.empty() ? 0 : zip_source_read(mem, out.data(), out.size());
    zip_source_close(mem);
    zip_source_free(mem);
    // A short or failed read counts as an error, so a truncated archive is not returned.
    if (got != static_cast<zip_int64_t>(out.size())) throw std::runtime_error("cannot read back the built archive");
    return out;
}

void ArchiveWriter::WriteFile(const fs::path& out) const { WriteFileReplacing(out, ToBytes()); }

}  // namespace kz9::engine
