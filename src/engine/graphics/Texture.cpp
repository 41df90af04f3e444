#include "engine/graphics/Texture.h"

#include <algorithm>
#include <cstring>

#include "engine/assets/Picture.h"

// stb_image_write is compiled here, file-local, so it cannot clash with other users of it. Decoding
// goes through Picture, the one decoder of outside pictures.
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#include <stb_image_write.h>
#pragma GCC diagnostic pop

namespace kz9::engine {

Texture2D::Texture2D(int width, int height) : width_(0), height_(0) { Resize(width, height); }

void Texture2D::Resize(int width, int height) {
    width_ = std::max(1, width);
    height_ = std::max(1, height);
    pixels_.assign(static_cast<std::size_t>(width_) * height_ * 4, 0);
}

bool Texture2D::LoadImage(const std::uint8_t* data, std::size_t size) {
    if (!data || size == 0) return false;
    auto picture = Picture::Decode(std::span<const std::uint8_t>(data, size), name());
    if (!picture) return false;
    const int w = picture->width(), h = picture->height();
    const std::uint8_t* img = picture->pixels().data();
    Resize(w, h);
    // Pictures keep the top row first; textures keep the bottom row first.
    const std::size_t row = static_cast<std::size_t>(w) * 4;
    for (int y = 0; y < h; ++y)
        std::memcpy(pixels_.data() + static_cast<std::size_t>(h - 1 - y) * row, img + y * row, row);
    return true;
}

std::string Texture2D::EncodeToPNG() const {
    std::string out;
    const std::size_t row = static_cast<std::size_t>(width_) * 4;
    std::vector<std::uint8_t> flipped(pixels_.size());
    for (int y = 0; y < height_; ++y)
        std::memcpy(flipped.data() + y * row, pixels_.data() + static_cast<std::size_t>(height_ - 1 - y) * row, row);
    stbi_write_png_to_func(
        [](void* ctx, void* data, int size) {
            static_cast<std::string*>(ctx)->append(static_cast<const char*>(data), static_cast<std::size_t>(size));
        },
        &out, width_, height_, 4, flipped.data(), static_cast<int>(row));
    return out;
}

Color32 Texture2D::GetPixel(int x, int y) const {
    x = std::clamp(x, 0, width_ - 1);
    y = std::clamp(y, 0, height_ - 1);
    const std::uint8_t* p = pixels_.data() + (static_cast<std::size_t>(y) * width_ + x) * 4;
    return {p[0], p[1], p[2], p[3]};
}

void Texture2D::SetPixel(int x, int y, Color32 c) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    std::uint8_t* p = pixels_.data() + (static_cast<std::size_t>(y) * width_ + x) * 4;
    p[0] = c.r; p[1] = c.g; p[2] = c.b; p[3] = c.a;
}

}  // namespace kz9::engine
