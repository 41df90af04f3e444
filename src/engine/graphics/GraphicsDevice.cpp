/*
 * Tracks which resources have a copy on this device, and which device is current. Adopt and Forget
 * keep the live set and the counts by kind in step.
 */
#include "engine/graphics/GraphicsDevice.h"

#include <vector>

namespace kz9::engine {

namespace {
GraphicsDevice* current = nullptr;
}

GraphicsDevice* GraphicsDevice::Current() { return current; }
void GraphicsDevice::SetCurrent(GraphicsDevice* device) { current = device; }

GraphicsDevice::~GraphicsDevice() {
    // Only detaches: the backend's FreeGpu is already gone here.
    for (const GpuResource* r : live_) r->DetachGpu();
    if (current == this) current = nullptr;
}

void GraphicsDevice::Adopt(const GpuResource& r, std::uint64_t handle) {
    // Uploaded version 0 is below a resource's starting version 1, marking it as not yet uploaded.
    r.AttachGpu(this, handle, 0);
    if (live_.insert(&r).second) ++counts_[static_cast<std::size_t>(r.gpuKind())];
}

void GraphicsDevice::Forget(const GpuResource& r) {
    if (r.device() != this) return;
    FreeGpu(r.gpuKind(), r.handle());
    if (live_.erase(&r)) --counts_[static_cast<std::size_t>(r.gpuKind())];
    r.DetachGpu();
}

void GraphicsDevice::DetachAll() {
    // Copied first, because Forget erases from live_ during the loop.
    std::vector<const GpuResource*> all(live_.begin(), live_.end());
    for (const GpuResource* r : all) Forget(*r);
    if (current == this) current = nullptr;
}

}  // namespace kz9::engine
