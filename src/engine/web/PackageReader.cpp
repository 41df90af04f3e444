/*
 * Reads files and zip entries into memory for URLs that need no network. ReadLocalUrl tells the
 * two URL forms apart with the parsers, then hands a jar URL to ReadPackageEntry and a file URL to
 * ReadFile, retrying with simpler spellings of the name when the first one fails. Results are
 * optionals: an empty vector is a file with no bytes, and nullopt is a failure.
 */
#include "engine/web/PackageReader.h"

#include <zip.h>

#include <filesystem>
#include <fstream>
#include <string_view>

#include "engine/assets/ZipEntryReader.h"
#include "engine/web/BodyMemory.h"

namespace kz9::engine {

std::optional<JarUrl> ParseJarUrl(const std::string& url) {
    constexpr std::string_view prefix = "jar:file://";
    if (url.compare(0, prefix.size(), prefix) != 0) return std::nullopt;
    auto bang = url.find("!/", prefix.size());
    if (bang == std::string::npos) return std::nullopt;
    JarUrl j{url.substr(prefix.size(), bang - prefix.size()), url.substr(bang + 2)};
    if (j.package.empty() || j.package[0] != '/' || j.entry.empty()) return std::nullopt;
    return j;
}

std::optional<std::string> ParseFileUrl(const std::string& url) {
    constexpr std::string_view prefix = "file://";
    if (url.compare(0, prefix.size(), prefix) != 0 || url.size() <= prefix.size() || url[prefix.size()] != '/')
        return std::nullopt;
    return url.substr(prefix.size());
}

bool IsLocalUrl(const std::string& url) { return ParseFileUrl(url) || ParseJarUrl(url); }

namespace {
std::string PercentDecoded(const std::string& s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        auto hex = [](char c) { return c >= '0' && c <= '9' ? c - '0' : (c | 0x20) >= 'a' && (c | 0x20) <= 'f' ? (c | 0x20) - 'a' + 10 : -1; };
        if (s[i] == '%' && i + 2 < s.size() && hex(s[i + 1]) >= 0 && hex(s[i + 2]) >= 0) {
            // "%41" becomes 4 * 16 + 1 = 65, 'A'; a '%' without two hex digits after it stays as
            // it is.
            out += static_cast<char>(hex(s[i + 1]) * 16 + hex(s[i + 2]));
            i += 2;
        } else {
            out += s[i];
        }
    }
    return out;
}

std::optional<std::vector<std::uint8_t>> ReadFile(const std::string& path) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    // Read whole in one go into memory of the file's size (no doubling on the way, so the peak is
    // the file); a file that changes size meanwhile is read to its end all the same.
    std::vector<std::uint8_t> out;
    const auto size = std::filesystem::file_size(path, ec);
    if (!ec && size > 0) {
        out.reserve(static_cast<std::size_t>(size));
        // The advice has to come between reserve and resize, because resize writes zeros over the
        // whole buffer and so already faults its pages in.
        PreferHugePages(out.data(), out.capacity());
        out.resize(static_cast<std::size_t>(size));
        in.read(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(out.size()));
        out.resize(static_cast<std::size_t>(in.gcount()));
        if (in.bad()) return std::nullopt;
        // A short read leaves the end and fail flags set, and the loop below could not read on
        // without this.
        in.clear();
    }
    char chunk[65536];
    // The last read is usually short and reports failure, so gcount decides whether its bytes are
    // still to be added.
    while (in.read(chunk, sizeof chunk) || in.gcount() > 0)
        out.insert(out.end(), reinterpret_cast<std::uint8_t*>(chunk), reinterpret_cast<std::uint8_t*>(chunk) + in.gcount());
    if (in.bad()) return std::nullopt;
    return out;
}
}  // namespace

std::optional<std::vector<std::uint8_t>> ReadLocalUrl(const std::string& url, std::string* error) {
    if (auto jar = ParseJarUrl(url)) {
        auto bytes = ReadPackageEntry(*jar, error);
        if (auto q = jar->entry.find_first_of("?#"); !bytes && q != std::string::npos) {
            jar->entry.resize(q);
            // No error pointer this time, so a second failure keeps the first one's text, about
            // the entry as the caller wrote it.
            bytes = ReadPackageEntry(*jar, nullptr);
        }
        return bytes;
    }
    auto path = ParseFileUrl(url);
    if (!path) {
        if (error) *error = "not a local URL: " + url;
        return std::nullopt;
    }
    // As written first; then without a query or fragment (cache-busters), then percent-decoded.
    auto bytes = ReadFile(*path);
    std::string bare = path->substr(0, path->find_first_of("?#"));
    if (!bytes && bare != *path) bytes = ReadFile(bare);
    if (!bytes && bare.find('%') != std::string::npos) bytes = ReadFile(PercentDecoded(bare));
    if (!bytes && error) *error = "cannot open " + *path;
    return bytes;
}

std::optional<std::vector<std::uint8_t>> ReadPackageEntry(const JarUrl& url, std::string* error) {
    int code = 0;
    zip_t* z = zip_open(url.package.c_str(), ZIP_RDONLY, &code);
    if (!z) {
        if (error) *error = "cannot open package " + url.package;
        return std::nullopt;
    }
    // "no entry ..." tells an absent entry from an unreadable one (start-up treats them apart).
    std::optional<std::vector<std::uint8_t>> out;
    std::string why;
    if (zip_name_locate(z, url.entry.c_str(), 0) < 0) why = "no entry " + url.entry + " in " + url.package;
    else if (!(out = ZipEntryReader::Read(z, url.entry, &why))) why = "cannot read " + why + " in " + url.package;
    if (!out && error) *error = why;
    // Closes without writing, as nothing was changed; the bytes in out do not depend on the open
    // zip.
    zip_discard(z);
    return out;
}

}  // namespace kz9::engine
