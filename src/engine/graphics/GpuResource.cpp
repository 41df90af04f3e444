/*
 * Hands the GPU copy back to its device; without one, nothing happens.
 */
#include "engine/graphics/GpuResource.h"

#include "engine/graphics/GraphicsDevice.h"

namespace kz9::engine {

GpuResource::~GpuResource() { ReleaseGpu(); }

void GpuResource::ReleaseGpu() const {
    if (device_) device_->Forget(*this);
}

}  // namespace kz9::engine
