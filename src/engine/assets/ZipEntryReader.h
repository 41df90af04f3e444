#pragma once
// Reads one zip entry into memory for archives and the installed package. An entry's declared size
// comes from outside: it is checked against the size limit (build setting assets.maxEntryBytes), and
// what is reserved up front is bounded by what the compressed bytes can really expand to; the buffer
// grows as the bytes arrive.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct zip;

namespace kz9::engine {

class ZipEntryReader {
public:
    // Deflate expands at most about 1032:1; reserving at most this many bytes per compressed byte
    // covers ordinary data, and larger entries grow past it.
    static constexpr std::uint64_t kReserveRatio = 16;

    static std::uint64_t MaxEntryBytes();
    // Null with `error` set ("<entry>: <why>") when the entry is missing, too large or unreadable.
    static std::optional<std::vector<std::uint8_t>> Read(struct zip* archive, const std::string& entry,
                                                         std::string* error);
};

}  // namespace kz9::engine
