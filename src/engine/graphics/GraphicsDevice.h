#pragma once
// The graphics device: what every backend does (recording for logic tests, OpenGL ES for pictures).
// The render step and command lists speak only to this. One device is current at a time; with
// none, the frame is culled and its before-render moments run, but nothing is submitted.
#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <unordered_set>

#include <glm/mat4x4.hpp>

#include "engine/core/Color.h"
#include "engine/graphics/GpuResource.h"

namespace kz9::engine {

class GraphicsBuffer;
class Material;
class MaterialPropertyBlock;
class Mesh;
class RenderTexture;
class Texture;
class Texture2D;

struct DrawCall {
    const Mesh* mesh = nullptr;
    int subMesh = 0;
    const Material* material = nullptr;
    int pass = 0;
    const MaterialPropertyBlock* properties = nullptr;  // may be null
    glm::mat4 objectToWorld{1};
    std::span<const glm::mat4> instances;                // an instanced draw when not empty
    const GraphicsBuffer* arguments = nullptr;           // an indirect draw when set
    int argumentsOffset = 0;                             // bytes
};

class GraphicsDevice {
public:
    GraphicsDevice() = default;
    virtual ~GraphicsDevice();
    GraphicsDevice(const GraphicsDevice&) = delete;
    GraphicsDevice& operator=(const GraphicsDevice&) = delete;

    static GraphicsDevice* Current();
    static void SetCurrent(GraphicsDevice* device);  // null: no GPU work

    virtual std::string description() const = 0;

    // A frame into the device's frame target of the given size.
    virtual void BeginFrame(int width, int height) { frameWidth_ = width; frameHeight_ = height; }
    virtual void EndFrame() {}
    int frameWidth() const { return frameWidth_; }
    int frameHeight() const { return frameHeight_; }

    virtual void SetRenderTarget(const RenderTexture* target) = 0;  // null: the frame target
    // Several colour targets at once (fragment outputs 0, 1, ... in order) and the depth buffer of
    // `depth` (none when null or without one). Backends without them draw into the first colour.
    virtual void SetRenderTargets(std::span<const RenderTexture* const> colors, const RenderTexture* depth) {
        SetRenderTarget(colors.empty() ? depth : colors[0]);
    }
    virtual void Clear(bool color, bool depth, const Color& c) = 0;
    // Front faces wind the other way (mirrored views); the render step ends each camera with false.
    virtual void SetInvertCulling(bool invert) { invertCulling_ = invert; }
    bool invertCulling() const { return invertCulling_; }
    virtual void Draw(const DrawCall& call) = 0;
    // A full-target pass of `material` (a copy without one) reading `source` as "_MainTex".
    virtual void Blit(const Texture* source, const RenderTexture* target, const Material* material, int pass) = 0;
    // The pixels of a render texture (the frame target when null) into `out`; false when unavailable.
    virtual bool ReadPixels(const RenderTexture* source, Texture2D& out) = 0;

    // The projection in the device's clip conventions (depth range, y direction into textures).
    virtual glm::mat4 GpuProjection(const glm::mat4& projection, bool /*intoTexture*/) const { return projection; }

    // GPU copies alive on this device, by kind and in all.
    int LiveCount(GpuKind kind) const { return counts_[static_cast<std::size_t>(kind)]; }
    int LiveCount() const { return static_cast<int>(live_.size()); }

    // A resource frees its GPU copy (resource going, or ReleaseGpu).
    void Forget(const GpuResource& r);

protected:
    void Adopt(const GpuResource& r, std::uint64_t handle);
    virtual void FreeGpu(GpuKind kind, std::uint64_t handle) = 0;
    // Backends call this in their destructor, while FreeGpu still works.
    void DetachAll();

private:
    std::unordered_set<const GpuResource*> live_;
    std::array<int, static_cast<std::size_t>(GpuKind::Count)> counts_{};
    int frameWidth_ = 0;
    int frameHeight_ = 0;
    bool invertCulling_ = false;
};

}  // namespace kz9::engine
