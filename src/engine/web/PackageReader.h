#pragma once
// Local reads: files addressed as file://<absolute path>, and entries of an installed package (a
// zip) addressed as jar:file://<package>!/<entry>. Paths are used as written, so folders with
// spaces or non-ASCII names work without escaping.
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

// The absolute path of a file:// URL, as written (not percent-decoded); nullopt for other URLs.
std::optional<std::string> ParseFileUrl(const std::string& url);
// True for the URLs read in-process (file:// and jar:file://) rather than through the network.
bool IsLocalUrl(const std::string& url);
// A local URL's bytes. A file:// path that does not exist as written is tried without its query
// or fragment, then percent-decoded.
std::optional<std::vector<std::uint8_t>> ReadLocalUrl(const std::string& url, std::string* error);

// The entry's bytes; nullopt with `error` set when the package or the entry cannot be read.
std::optional<std::vector<std::uint8_t>> ReadPackageEntry(const JarUrl& url, std::string* error);

}  // namespace kz9::engine
