/*
 * Gives asset kinds their printable names and implements assets that hold raw bytes.
 */
#include "engine/assets/Asset.h"

namespace kz9::engine {

const char* ToString(AssetKind kind) {
    switch (kind) {
        case AssetKind::Text: return "text";
        case AssetKind::Picture: return "picture";
        case AssetKind::Template: return "template";
        case AssetKind::Font: return "font";
    }
    return "unknown";
}

BytesAsset::BytesAsset(std::string name, std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {
    name_ = std::move(name);
}

std::string TextAsset::text() const {
    auto& b = bytes();
    std::size_t skip = 0;
    // The bytes EF BB BF 41 give "A"; without the full three-byte mark, the text starts at the
    // first byte.
    if (b.size() >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) skip = 3;
    return std::string(b.begin() + static_cast<std::ptrdiff_t>(skip), b.end());
}

}  // namespace kz9::engine
