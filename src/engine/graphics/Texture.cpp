/*
 * Holds texture pixels in memory and moves them in and out of picture formats. Texture2D stores
 * four bytes per pixel with the bottom row first, so LoadImage flips decoded rows on the way in
 * and both encoders flip them through TopDown on the way out. Texture3D keeps a volume of fixed
 * size in one flat array. Methods that change pixels call Touch, which marks the GPU copy as out
 * of date.
 */
#include "engine/graphics/Texture.h"

#include <algorithm>
#include <cstring>
#include <span>
#include <stdexcept>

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

Texture2D::Texture2D(int width, int height) : Texture(GpuKind::Texture2D), width_(0), height_(0) {
    Resize(width, height);
}

std::shared_ptr<Texture2D> Texture2D::White() {
    // Built once and handed to every caller, so writing to the returned texture changes it for all
    // of them.
    static auto t = [] {
        auto w = std::make_shared<Texture2D>(1, 1);
        w->SetPixel(0, 0, {255, 255, 255, 255});
        w->set_name("White");
        return w;
    }();
    return t;
}

std::shared_ptr<Texture2D> Texture2D::Black() {
    static auto t = [] {
        auto b = std::make_shared<Texture2D>(1, 1);
        b->SetPixel(0, 0, {0, 0, 0, 255});
        b->set_name("Black");
        return b;
    }();
    return t;
}

void Texture2D::Resize(int width, int height) {
    // The minimum of 1 also keeps the clamp ranges in GetPixel valid, since width_ - 1 can never
    // be negative.
    width_ = std::max(1, width);
    height_ = std::max(1, height);
    // Widening to size_t first keeps the product from overflowing int on large sizes.
    pixels_.assign(static_cast<std::size_t>(width_) * height_ * 4, 0);
    Touch();
}

bool Texture2D::LoadImage(const std::uint8_t* data, std::size_t size) {
    if (!data || size == 0) return false;
    // Decoding finishes before Resize runs, so bytes that fail to decode leave the old pixels in
    // place.
    auto picture = Picture::Decode(std::span<const std::uint8_t>(data, size), name());
    if (!picture) return false;
    const int w = picture->width(), h = picture->height();
    Resize(w, h);
    // Pictures give the top row first; textures keep the bottom row first.
    const std::size_t row = static_cast<std::size_t>(w) * 4;
    const auto& src = picture->pixels();
    // Row 0 of a picture 4 rows high lands in row 3, row 1 in row 2. Resize has already called
    // Touch, so none follows the copy.
    for (int y = 0; y < h; ++y)
        std::memcpy(pixels_.data() + static_cast<std::size_t>(h - 1 - y) * row, src.data() + y * row, row);
    return true;
}

namespace {
// Encoders take the top row first.
std::vector<std::uint8_t> TopDown(const std::vector<std::uint8_t>& pixels, int width, int height) {
    const std::size_t row = static_cast<std::size_t>(width) * 4;
    std::vector<std::uint8_t> flipped(pixels.size());
    for (int y = 0; y < height; ++y)
        std::memcpy(flipped.data() + y * row, pixels.data() + static_cast<std::size_t>(height - 1 - y) * row, row);
    return flipped;
}
// Write callback for the encoders, which may deliver the output in several pieces; ctx is the
// string being filled.
void Append(void* ctx, void* data, int size) {
    static_cast<std::string*>(ctx)->append(static_cast<const char*>(data), static_cast<std::size_t>(size));
}
}  // namespace

std::string Texture2D::EncodeToPNG() const {
    std::string out;
    const auto flipped = TopDown(pixels_, width_, height_);
    // The last argument is the row stride in bytes; rows are packed without padding.
    stbi_write_png_to_func(&Append, &out, width_, height_, 4, flipped.data(), width_ * 4);
    return out;
}

std::string Texture2D::EncodeToJPG(int quality) const {
    std::string out;
    const auto flipped = TopDown(pixels_, width_, height_);
    stbi_write_jpg_to_func(&Append, &out, width_, height_, 4, flipped.data(), std::clamp(quality, 1, 100));
    return out;
}

Color32 Texture2D::GetPixel(int x, int y) const {
    x = std::clamp(x, 0, width_ - 1);
    y = std::clamp(y, 0, height_ - 1);
    // Four bytes per pixel, row by row: in a texture 4 wide, (1, 2) starts at byte (2 * 4 + 1) * 4
    // = 36.
    const std::uint8_t* p = pixels_.data() + (static_cast<std::size_t>(y) * width_ + x) * 4;
    return {p[0], p[1], p[2], p[3]};
}

void Texture2D::SetPixel(int x, int y, Color32 c) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    std::uint8_t* p = pixels_.data() + (static_cast<std::size_t>(y) * width_ + x) * 4;
    p[0] = c.r; p[1] = c.g; p[2] = c.b; p[3] = c.a;
    // Runs for each pixel written; SetRawData replaces the whole picture with a single Touch.
    Touch();
}

void Texture2D::SetRawData(const std::vector<std::uint8_t>& pixels) {
    // The size must match exactly, so the buffer always agrees with width_ and height_.
    if (pixels.size() != pixels_.size()) return;
    pixels_ = pixels;
    Touch();
}

Texture3D::Texture3D(int width, int height, int depth, Format format)
    : Texture(GpuKind::Texture3D), width_(width), height_(height), depth_(depth), format_(format) {
    // Unlike Texture2D, a bad size is refused rather than raised to 1, and this happens before any
    // voxel memory is allocated.
    if (width < 1 || height < 1 || depth < 1) throw std::invalid_argument("a 3D texture needs sizes of at least 1");
    // bytesPerVoxel reads format_, which the initialiser list has already set.
    data_.assign(static_cast<std::size_t>(width) * height * depth * bytesPerVoxel(), 0);
}

bool Texture3D::SetPixelData(const std::vector<std::uint8_t>& voxels) {
    if (voxels.size() != data_.size()) return false;
    data_ = voxels;
    Touch();
    return true;
}

void Texture3D::SetPixel(int x, int y, int z, Color32 c) {
    if (x < 0 || y < 0 || z < 0 || x >= width_ || y >= height_ || z >= depth_) return;
    // x runs fastest, then y, then z. In a 4x3x2 volume, (1, 2, 1) is voxel (1 * 3 + 2) * 4 + 1 =
    // 21, so byte 84 in RGBA32 and byte 21 in Alpha8.
    std::size_t i = ((static_cast<std::size_t>(z) * height_ + y) * width_ + x) * bytesPerVoxel();
    // A single-channel voxel keeps only the alpha; the colour channels of c are dropped.
    if (format_ == Format::Alpha8) data_[i] = c.a;
    else { data_[i] = c.r; data_[i + 1] = c.g; data_[i + 2] = c.b; data_[i + 3] = c.a; }
    Touch();
}

}  // namespace kz9::engine
