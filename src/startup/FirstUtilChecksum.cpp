// FirstUtil's CRC-32 and unmasking, on the engine's checksum (ISA-L) and archive-mask code.
#include <span>

#include "engine/assets/ArchiveMask.h"
#include "engine/assets/Crc32.h"
#include "startup/FirstUtil.h"
#include "base/Log.h"

namespace kz9 {

// Thin wrapper: the result is exactly what engine::Crc32 returns.
std::uint32_t FirstUtil::CRC32(std::span<const std::uint8_t> bytes) { return engine::Crc32(bytes); }

std::string FirstUtil::CRC32string(std::span<const std::uint8_t> bytes) {
    return engine::Crc32Text(bytes);
}

// An unreadable file gives the empty string, while a file that is readable but empty is still
// checksummed.
std::string FirstUtil::CRC32file(const std::string& path) {
    auto text = ReadAllText(path);
    if (!text) return {};
    return engine::Crc32Text(std::string_view(*text));
}

void FirstUtil::_MaskData(std::span<std::uint8_t> bytes) {
    // A refused buffer is only logged; the caller gets no return value to test.
    if (!engine::MaskData(bytes))
        Log::Error("_MaskData: a masked archive holds at least 4 bytes, got " + std::to_string(bytes.size()));
}

}  // namespace kz9
