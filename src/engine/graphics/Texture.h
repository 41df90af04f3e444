#pragma once
// Textures: a base with a size (render textures and 3D textures derive from it) and Texture2D, an
// RGBA32 picture held in memory.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/Color.h"

namespace kz9::engine {

class Texture : public Object {
public:
    std::string TypeName() const override { return "Texture"; }
    virtual int width() const = 0;
    virtual int height() const = 0;
};

class Texture2D : public Texture {
public:
    // A blank texture (transparent black) of the given size; sizes below 1 become 1.
    Texture2D(int width = 2, int height = 2);
    std::string TypeName() const override { return "Texture2D"; }
    int width() const override { return width_; }
    int height() const override { return height_; }

    // Decodes PNG or JPEG bytes, resizing the texture to the picture. False (texture unchanged) when
    // the bytes are not a picture.
    bool LoadImage(const std::uint8_t* data, std::size_t size);
    bool LoadImage(const std::string& bytes) {
        return LoadImage(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    }
    // PNG bytes of the pixels.
    std::string EncodeToPNG() const;

    void Resize(int width, int height);  // contents become transparent black
    Color32 GetPixel(int x, int y) const;  // clamped to the edges; y = 0 is the bottom row
    void SetPixel(int x, int y, Color32 c);  // ignored outside
    const std::vector<std::uint8_t>& rawData() const { return pixels_; }  // rows bottom-up, RGBA

private:
    int width_;
    int height_;
    std::vector<std::uint8_t> pixels_;
};

}  // namespace kz9::engine
