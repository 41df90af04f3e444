#pragma once
// A GPU buffer of `count` elements of `stride` bytes: vertices, indices, structured data a shader
// reads (matrices of instances), or the arguments of indirect draws (five 32-bit unsigned values
// per draw: index count, instance count, first index, base vertex, first instance).
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "engine/core/Object.h"
#include "engine/graphics/GpuResource.h"

namespace kz9::engine {

class GraphicsBuffer : public Object, public GpuResource {
public:
    enum class Target { Vertex, Index, Structured, IndirectArguments };

    // Throws std::invalid_argument for a count or stride below 1.
    GraphicsBuffer(Target target, int count, int stride);
    std::string TypeName() const override { return "GraphicsBuffer"; }

    Target target() const { return target_; }
    int count() const { return count_; }
    int stride() const { return stride_; }
    std::size_t sizeInBytes() const { return data_.size(); }

    // Copies elements starting at element `start`; what does not fit is left out.
    template <class T>
    void SetData(std::span<const T> values, int start = 0) {
        SetBytes(values.data(), values.size_bytes(), static_cast<std::size_t>(start) * stride_);
    }
    template <class T>
    void SetData(const std::vector<T>& values, int start = 0) { SetData(std::span<const T>(values), start); }
    void SetBytes(const void* bytes, std::size_t size, std::size_t offset);
    const std::vector<std::uint8_t>& data() const { return data_; }
    template <class T>
    T Read(std::size_t byteOffset) const {
        T v{};
        if (byteOffset + sizeof(T) <= data_.size()) std::memcpy(&v, data_.data() + byteOffset, sizeof(T));
        return v;
    }
    // Frees the GPU copy and the contents; the buffer is destroyed.
    void Release();

private:
    Target target_;
    int count_;
    int stride_;
    std::vector<std::uint8_t> data_;
};

}  // namespace kz9::engine
