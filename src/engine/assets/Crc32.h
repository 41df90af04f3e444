#pragma once
// CRC-32 of the ISO-HDLC kind (the checksum of zlib, PNG and gzip). Every expected checksum of the
// content is written in the text form: lower-case hexadecimal without leading zeros.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace kz9::engine {

std::uint32_t Crc32(std::span<const std::uint8_t> data);
std::uint32_t Crc32(std::string_view data);
// Continues a checksum over more data (start with 0).
std::uint32_t Crc32Update(std::uint32_t crc, std::span<const std::uint8_t> data);

// 0x0000abcd -> "abcd"; 0 -> "0".
std::string Crc32Text(std::uint32_t crc);
std::string Crc32Text(std::span<const std::uint8_t> data);
std::string Crc32Text(std::string_view data);

}  // namespace kz9::engine
