#include "engine/assets/Picture.h"

#include <climits>

// stb_image is compiled here, file-local, so no other translation unit can clash with it.
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#include <stb_image.h>
#pragma GCC diagnostic pop

namespace kz9::engine {

Picture::Picture(std::string name, int width, int height, std::vector<std::uint8_t> rgba)
    : width_(width), height_(height), pixels_(std::move(rgba)) {
    name_ = std::move(name);
}

std::shared_ptr<Picture> Picture::Decode(std::span<const std::uint8_t> bytes, std::string name, std::string* error) {
    auto fail = [&](std::string why) -> std::shared_ptr<Picture> {
        if (error) *error = std::move(why);
        return nullptr;
    };
    if (bytes.empty()) return fail("empty picture data");
    if (bytes.size() > static_cast<std::size_t>(INT_MAX)) return fail("picture data too large");
    int w = 0, h = 0, channels = 0;
    unsigned char* data = stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &w, &h, &channels, 4);
    if (!data) return fail(std::string("cannot decode picture: ") + stbi_failure_reason());
    std::vector<std::uint8_t> rgba(data, data + static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
    stbi_image_free(data);
    return std::make_shared<Picture>(std::move(name), w, h, std::move(rgba));
}

std::uint32_t Picture::PixelRGBA(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_ || pixels_.empty()) return 0;
    const auto* p = &pixels_[(static_cast<std::size_t>(y) * width_ + x) * 4];
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

}  // namespace kz9::engine
