/*
 * Keeps the buffer's contents in CPU memory, where writes raise the version so that a device knows
 * to upload again.
 */
#include "engine/graphics/GraphicsBuffer.h"

#include <algorithm>
#include <stdexcept>

namespace kz9::engine {

GraphicsBuffer::GraphicsBuffer(Target target, int count, int stride)
    : GpuResource(GpuKind::Buffer), target_(target), count_(count), stride_(stride) {
    if (count < 1 || stride < 1) throw std::invalid_argument("a GPU buffer needs a count and stride of at least 1");
    // Widened before multiplying, so a large product does not overflow int.
    data_.assign(static_cast<std::size_t>(count) * static_cast<std::size_t>(stride), 0);
    set_name("GraphicsBuffer");
}

void GraphicsBuffer::SetBytes(const void* bytes, std::size_t size, std::size_t offset) {
    if (offset >= data_.size() || size == 0) return;
    // Clamped, never grown: 16 bytes at offset 56 of a 64-byte buffer copy 8.
    size = std::min(size, data_.size() - offset);
    std::memcpy(data_.data() + offset, bytes, size);
    Touch();
}

void GraphicsBuffer::Release() {
    ReleaseGpu();
    data_.clear();
    data_.shrink_to_fit();
    MarkDestroyed();
}

}  // namespace kz9::engine
