#pragma once
// A texture cameras and command lists draw into: RGBA8 colour and an optional depth buffer. The pool
// of temporary render textures hands out released ones of the same description before making new
// ones; textures released and not taken again for a few frames are freed.
#include <memory>
#include <string>

#include "engine/graphics/Texture.h"

namespace kz9::engine {

class RenderTexture : public Texture {
public:
    // Sizes below 1 become 1; depthBits is 0, 16 or 24 (others round to those).
    RenderTexture(int width, int height, int depthBits = 0);
    std::string TypeName() const override { return "RenderTexture"; }
    int width() const override { return width_; }
    int height() const override { return height_; }
    int depthBits() const { return depthBits_; }
    void Release() { ReleaseGpu(); }

    static std::shared_ptr<RenderTexture> GetTemporary(int width, int height, int depthBits = 0);
    static void ReleaseTemporary(const std::shared_ptr<RenderTexture>& texture);
    // Frees pooled textures unused for `frames` frames (the render step calls it every frame).
    static void AgePool(int frames = 3);
    static int pooledCount();     // released, waiting to be taken again
    static int temporaryCount();  // taken and not yet released
    static void ClearPool();

private:
    int width_, height_, depthBits_;
};

}  // namespace kz9::engine
