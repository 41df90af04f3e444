#include "engine/web/PackageReader.h"

#include <zip.h>

#include <string_view>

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

std::optional<std::vector<std::uint8_t>> ReadPackageEntry(const JarUrl& url, std::string* error) {
    int code = 0;
    zip_t* z = zip_open(url.package.c_str(), ZIP_RDONLY, &code);
    if (!z) {
        if (error) *error = "cannot open package " + url.package;
        return std::nullopt;
    }
    std::optional<std::vector<std::uint8_t>> out;
    zip_stat_t st;
    zip_stat_init(&st);
    zip_file_t* f = nullptr;
    if (zip_stat(z, url.entry.c_str(), 0, &st) == 0 && (f = zip_fopen(z, url.entry.c_str(), 0))) {
        std::vector<std::uint8_t> bytes;
        if (st.valid & ZIP_STAT_SIZE) bytes.reserve(st.size);
        std::uint8_t buf[65536];
        zip_int64_t n;
        while ((n = zip_fread(f, buf, sizeof buf)) > 0) bytes.insert(bytes.end(), buf, buf + n);
        if (n == 0) out = std::move(bytes);
        else if (error) *error = "cannot read " + url.entry + " in " + url.package + ": " + zip_file_strerror(f);
        zip_fclose(f);
    } else if (error) {
        *error = "no entry " + url.entry + " in " + url.package;
    }
    zip_discard(z);
    return out;
}

}  // namespace kz9::engine
