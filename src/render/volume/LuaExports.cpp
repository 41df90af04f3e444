// The volume light as the scripts see it.
#include "engine/core/GameObject.h"
#include "engine/graphics/Camera.h"
#include "engine/graphics/CommandBuffer.h"
#include "engine/graphics/Material.h"
#include "engine/graphics/Mesh.h"
#include "engine/graphics/Texture.h"
#include "engine/lua/LuaExport.h"
#include "render/volume/VolumeLight.h"

namespace kz9 {

// The two Property entries go through lambdas: _noiseTex is private and has only a getter here,
// and Prop hands out a pointer to a block the component still owns.
KZ9_LUA_EXPORTS(Volume) {
    using engine::Texture3D;
    // Registered only while Texture3D has no Lua class yet, so an earlier registration is left as
    // it is.
    if (!engine::luab::Slot<Texture3D>())
        x.Class<Texture3D>("Engine.Texture3D")
            .Base<engine::Texture>()
            .Property("depth", &Texture3D::depth);
    x.Class<VolumeLight>("VolumeLight")
        .Base<LuaBehaviour>()
        .Describe()
        .Constant("luaFuncName", std::string(VolumeLight::luaFuncName))
        .Field("_mat", &VolumeLight::_mat)
        .Field("_matPost", &VolumeLight::_matPost)
        .Field("_matCopy", &VolumeLight::_matCopy)
        .Field("_fullscreenTriangle", &VolumeLight::_fullscreenTriangle)
        .Property("_noiseTex", [](const VolumeLight& v) { return v.noiseTexture(); })
        .Property("Prop", [](VolumeLight& v) { return &v.Prop(); })
        .Method("LoadIfNeeded", &VolumeLight::LoadIfNeeded)
        .Method("CreateMesh", &VolumeLight::CreateMesh)
        .Method("RemoveCommandBuffers", &VolumeLight::RemoveCommandBuffers)
        .Method("AddCommandBuffers", &VolumeLight::AddCommandBuffers)
        .Method("HasCommandBuffers", &VolumeLight::HasCommandBuffers)
        .StaticMethod("LoadTexture3D", [](std::span<const std::uint8_t> bytes, int size) {
            // LoadTexture3D takes a vector, so the script's bytes are copied into one that lives
            // until the call returns. The pointer is therefore never null: an empty script buffer
            // is reported as a wrong size, not as missing data.
            std::vector<std::uint8_t> copy(bytes.begin(), bytes.end());
            return VolumeLight::LoadTexture3D(&copy, size);
        });
}

}  // namespace kz9
