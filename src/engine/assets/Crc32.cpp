/*
 * Computes CRC-32 checksums with ISA-L and formats them as text; the whole-buffer forms start the
 * running form at 0.
 */
#include "engine/assets/Crc32.h"

#include <isa-l/crc.h>

#include <cstdio>

namespace kz9::engine {

// Feeding "ab" and then "c" gives the same value as "abc" at once.
std::uint32_t Crc32Update(std::uint32_t crc, std::span<const std::uint8_t> data) {
    // crc32_gzip_refl takes and returns the finished (inverted) value, like zlib's crc32.
    return crc32_gzip_refl(crc, data.data(), data.size());
}

std::uint32_t Crc32(std::span<const std::uint8_t> data) { return Crc32Update(0, data); }

std::uint32_t Crc32(std::string_view data) {
    // The byte pointer selects the span overload, so this does not call itself.
    return Crc32({reinterpret_cast<const std::uint8_t*>(data.data()), data.size()});
}

std::string Crc32Text(std::uint32_t crc) {
    // Eight hexadecimal digits at most, plus the terminator.
    char buf[9];
    std::snprintf(buf, sizeof buf, "%x", crc);
    return buf;
}

std::string Crc32Text(std::span<const std::uint8_t> data) { return Crc32Text(Crc32(data)); }
std::string Crc32Text(std::string_view data) { return Crc32Text(Crc32(data)); }

}  // namespace kz9::engine
