#pragma once
// Textures: a base with a size and sampling state (render textures and 3D textures derive from it)
// and Texture2D, an RGBA32 picture held in memory and copied to the GPU when drawn.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/Color.h"
#include "engine/graphics/GpuResource.h"

namespace kz9::engine {

enum class FilterMode { Point = 0, Bilinear = 1, Trilinear = 2 };
enum class TextureWrapMode { Repeat = 0, Clamp = 1 };

class Texture : public Object, public GpuResource {
public:
    explicit Texture(GpuKind kind) : GpuResource(kind) {}
    std::string TypeName() const override { return "Texture"; }
    virtual int width() const = 0;
    virtual int height() const = 0;
    FilterMode filterMode = FilterMode::Bilinear;
    TextureWrapMode wrapMode = TextureWrapMode::Clamp;
};

class Texture2D : public Texture {
public:
    // A blank texture (transparent black) of the given size; sizes below 1 become 1.
    Texture2D(int width = 2, int height = 2);
    std::string TypeName() const override { return "Texture2D"; }
    int width() const override { return width_; }
    int height() const override { return height_; }

    // One white pixel: what an untextured draw samples.
    static std::shared_ptr<Texture2D> White();
    // One opaque black pixel: what an effect binds while it has nothing to show.
    static std::shared_ptr<Texture2D> Black();

    // Decodes PNG or JPEG bytes (the one picture decoder of the assets layer), resizing the texture
    // to the picture. False (texture unchanged) when the bytes are not a picture.
    bool LoadImage(const std::uint8_t* data, std::size_t size);
    bool LoadImage(const std::string& bytes) {
        return LoadImage(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    }
    // PNG bytes of the pixels.
    std::string EncodeToPNG() const;
    // JPEG bytes of the pixels (alpha dropped) at a quality of 1 to 100 (clamped).
    std::string EncodeToJPG(int quality = 75) const;

    void Resize(int width, int height);  // contents become transparent black
    Color32 GetPixel(int x, int y) const;  // clamped to the edges; y = 0 is the bottom row
    void SetPixel(int x, int y, Color32 c);  // ignored outside
    // Rows bottom-up, RGBA; `pixels` must hold width*height*4 bytes (else ignored).
    void SetRawData(const std::vector<std::uint8_t>& pixels);
    void Apply() { Touch(); }  // pixels changed through rawData: copy them to the GPU again
    const std::vector<std::uint8_t>& rawData() const { return pixels_; }  // rows bottom-up, RGBA
    std::vector<std::uint8_t>& mutableRawData() { Touch(); return pixels_; }

private:
    int width_;
    int height_;
    std::vector<std::uint8_t> pixels_;
};

// A volume of RGBA32 or single-channel (alpha-only) voxels, z slices of y rows.
class Texture3D : public Texture {
public:
    enum class Format { RGBA32, Alpha8 };
    // Throws std::invalid_argument for a size below 1.
    Texture3D(int width, int height, int depth, Format format = Format::RGBA32);
    std::string TypeName() const override { return "Texture3D"; }
    int width() const override { return width_; }
    int height() const override { return height_; }
    int depth() const { return depth_; }
    Format format() const { return format_; }
    int bytesPerVoxel() const { return format_ == Format::Alpha8 ? 1 : 4; }

    // False (nothing changed) when the size does not match.
    bool SetPixelData(const std::vector<std::uint8_t>& voxels);
    void SetPixel(int x, int y, int z, Color32 c);
    const std::vector<std::uint8_t>& data() const { return data_; }

private:
    int width_, height_, depth_;
    Format format_;
    std::vector<std::uint8_t> data_;
};

}  // namespace kz9::engine
