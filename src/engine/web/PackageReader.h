#pragma once
// Entries of an installed package (a zip), addressed as jar:file://<package>!/<entry>.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kz9::engine {

struct JarUrl {
    std::string package;  // absolute path of the zip
    std::string entry;    // path inside it, without a leading '/'
};

// Splits a jar:file:// URL; nullopt when `url` is not one (or names no entry).
std::optional<JarUrl> ParseJarUrl(const std::string& url);

// The entry's bytes; nullopt with `error` set when the package or the entry cannot be read.
std::optional<std::vector<std::uint8_t>> ReadPackageEntry(const JarUrl& url, std::string* error);

}  // namespace kz9::engine
