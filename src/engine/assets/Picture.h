#pragma once
// A decoded picture: 8-bit RGBA pixels, rows from the top. Decodes PNG (libpng) and JPEG
// (libjpeg-turbo); a picture above the pixel budget (build setting assets.maxPicturePixels) is refused
// from its header, before any pixel is decoded.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/assets/Asset.h"

namespace kz9::engine {

class Picture : public Asset {
public:
    Picture(std::string name, int width, int height, std::vector<std::uint8_t> rgba);
    std::string TypeName() const override { return "Picture"; }
    AssetKind kind() const override { return AssetKind::Picture; }

    // Null with `error` set when the bytes are not a picture this build can read, or the picture is
    // above the pixel budget (also written to the console's warning channel).
    static std::shared_ptr<Picture> Decode(std::span<const std::uint8_t> bytes, std::string name = {},
                                           std::string* error = nullptr);

    static long long PixelBudget();

    int width() const { return width_; }
    int height() const { return height_; }
    const std::vector<std::uint8_t>& pixels() const { return pixels_; }  // width*height*4
    std::vector<std::uint8_t>& pixels() { return pixels_; }
    // RGBA of one pixel (x from the left, y from the top); 0 outside.
    std::uint32_t PixelRGBA(int x, int y) const;

protected:
    void FreeData() override { pixels_ = {}; }

private:
    int width_;
    int height_;
    std::vector<std::uint8_t> pixels_;
};

}  // namespace kz9::engine
