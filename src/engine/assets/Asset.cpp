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

TextAsset::TextAsset(std::string name, std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {
    name_ = std::move(name);
}

std::string TextAsset::text() const {
    std::size_t skip = 0;
    if (bytes_.size() >= 3 && bytes_[0] == 0xEF && bytes_[1] == 0xBB && bytes_[2] == 0xBF) skip = 3;
    return std::string(bytes_.begin() + static_cast<std::ptrdiff_t>(skip), bytes_.end());
}

FontAsset::FontAsset(std::string name, std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {
    name_ = std::move(name);
}

}  // namespace kz9::engine
