#pragma once
// Base of everything that has a copy on the GPU (buffers, textures, render textures, meshes). The
// resource owns that copy: a device creates it on first use, uploads again when the resource's
// version moved on, and the resource releases it when it goes (or on Release()). A device that goes
// first detaches every resource it still holds, so neither side dangles.
#include <cstdint>

namespace kz9::engine {

class GraphicsDevice;

enum class GpuKind { Buffer = 0, Texture2D, Texture3D, RenderTexture, Mesh, Count };

class GpuResource {
public:
    explicit GpuResource(GpuKind kind) : kind_(kind) {}
    virtual ~GpuResource();
    GpuResource(const GpuResource&) = delete;
    GpuResource& operator=(const GpuResource&) = delete;

    GpuKind gpuKind() const { return kind_; }
    // Frees the GPU copy now; the next draw that needs it makes a new one.
    void ReleaseGpu() const;
    bool onGpu() const { return device_ != nullptr; }

    // ---- for devices ----
    std::uint64_t version() const { return version_; }
    GraphicsDevice* device() const { return device_; }
    std::uint64_t handle() const { return handle_; }
    std::uint64_t uploadedVersion() const { return uploaded_; }
    void AttachGpu(GraphicsDevice* d, std::uint64_t handle, std::uint64_t uploadedVersion) const {
        device_ = d; handle_ = handle; uploaded_ = uploadedVersion;
    }
    void MarkUploaded() const { uploaded_ = version_; }
    void DetachGpu() const { device_ = nullptr; handle_ = 0; uploaded_ = 0; }

protected:
    void Touch() { ++version_; }  // contents changed: upload again before the next use

private:
    GpuKind kind_;
    std::uint64_t version_ = 1;
    mutable GraphicsDevice* device_ = nullptr;
    mutable std::uint64_t handle_ = 0;
    mutable std::uint64_t uploaded_ = 0;
};

}  // namespace kz9::engine
