// The render-target, command-list and texture operations of the script utility surface.
#include <cstdint>
#include <stdexcept>
#include <string>

#include "engine/assets/Asset.h"
#include "engine/console/Console.h"
#include "engine/graphics/Camera.h"
#include "engine/graphics/CommandBuffer.h"
#include "engine/graphics/GraphicsDevice.h"
#include "engine/graphics/Material.h"
#include "engine/graphics/RenderTexture.h"
#include "engine/graphics/Texture.h"
#include "scripting/util/LuaCallHostUtil.h"

namespace kz9 {

// Transforms compose right to left for column vectors: a world point goes through the view matrix,
// then the projection, then `offset`. With no current device the camera's own projection is used
// as it stands, and renderIntoTexture has no effect.
void LuaCallHostUtil::OffsetVPMatrix(const engine::Camera& camera, bool renderIntoTexture, const glm::mat4& offset,
                                     std::vector<glm::mat4>& result, int index) {
    // The array is never grown here, so the caller sizes it first: with 4 matrices, indices 0 to 3
    // pass and 4 or -1 throws before anything is written.
    if (index < 0 || static_cast<std::size_t>(index) >= result.size())
        throw std::out_of_range("OffsetVPMatrix: index " + std::to_string(index) + " is outside the matrix array of " +
                                std::to_string(result.size()));
    auto* device = engine::GraphicsDevice::Current();
    const glm::mat4 p = device ? device->GpuProjection(camera.projectionMatrix(), renderIntoTexture)
                               : camera.projectionMatrix();
    result[static_cast<std::size_t>(index)] = offset * p * camera.worldToCameraMatrix();
}

void LuaCallHostUtil::ClearTargetBuffers(engine::Camera& camera) { camera.ClearTargetBuffers(); }

void LuaCallHostUtil::SetTargetBuffers(engine::Camera& camera,
                                       const std::vector<std::shared_ptr<engine::RenderTexture>>& colors,
                                       const std::shared_ptr<engine::RenderTexture>& depth) {
    camera.SetTargetBuffers(colors, depth);
}

// Takes the same colour and depth arguments as SetTargetBuffers, but the target goes to the
// command list and no camera is touched.
void LuaCallHostUtil::SetCmdTargetBuffers(engine::CommandBuffer& list,
                                          const std::vector<std::shared_ptr<engine::RenderTexture>>& colors,
                                          const std::shared_ptr<engine::RenderTexture>& depth) {
    list.SetRenderTarget(colors, depth);
}

void LuaCallHostUtil::Blit(engine::CommandBuffer& list, const std::shared_ptr<engine::Texture>& source,
                           const std::shared_ptr<engine::RenderTexture>& destination,
                           const std::shared_ptr<engine::Material>& material, int pass) {
    list.BlitTexture(source, destination, material, pass);
}

std::vector<std::uint8_t> LuaCallHostUtil::Texture2DEncodeToJPG(const engine::Texture2D& texture) {
    // The encoder hands its binary result back in a std::string. The range copy goes by length, so
    // zero bytes inside the image survive, and a char of -1 becomes the byte 255.
    const std::string s = texture.EncodeToJPG();
    return {s.begin(), s.end()};
}

std::vector<std::uint8_t> LuaCallHostUtil::Texture2DEncodeToPNG(const engine::Texture2D& texture) {
    const std::string s = texture.EncodeToPNG();
    return {s.begin(), s.end()};
}

std::shared_ptr<engine::Texture3D> LuaCallHostUtil::NoiseFileToBytes(const engine::TextAsset* obj, int size) {
    // A script can still hold an asset that has been destroyed, so both cases end here, before
    // bytes() is read.
    if (!obj || obj->IsDestroyed()) {
        engine::Console::Error("Fail to open Noise 3D Data");
        return nullptr;
    }
    const auto& bytes = obj->bytes();
    // In 64 bits: 2048 cubed and beyond overflow 32; an int's cube fits in 64 bits when it is at
    // most 2097151, and larger sizes cannot match any file anyway.
    const std::int64_t side = size > 0 ? size : 0;
    const bool representable = side <= 2097151;
    // For a size of 32 this is 32768. The -1 stands for a cube that cannot be worked out and
    // equals no byte count.
    const std::int64_t expected = representable ? side * side * side : -1;
    // A size of 0 matches an empty file but makes no volume: the size error too.
    if (!representable || expected != static_cast<std::int64_t>(bytes.size()) || side == 0) {
        engine::Console::Error("Noise 3D Data file has not the proper size " + std::to_string(size) + "x" +
                               std::to_string(size) + "x" + std::to_string(size));
        return nullptr;
    }
    // Alpha8 takes one byte per voxel, which is why the byte count must equal the cube. With size
    // 4, voxel (1, 2, 3) is byte 1 + 2*4 + 3*16 = 57.
    auto volume = std::make_shared<engine::Texture3D>(size, size, size, engine::Texture3D::Format::Alpha8);
    volume->SetPixelData(bytes);
    return volume;
}

}  // namespace kz9
