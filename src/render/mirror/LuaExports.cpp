// The mirror reflection for scripts.
#include "engine/lua/LuaExport.h"

#include "engine/graphics/Camera.h"
#include "engine/graphics/CommandBuffer.h"
#include "engine/graphics/Material.h"
#include "engine/graphics/Renderer.h"
#include "engine/graphics/Shader.h"
#include "render/mirror/MirrorReflection.h"

namespace kz9 {

KZ9_LUA_EXPORTS(MirrorReflection) {
    // Scripts can build entries themselves and pass them to SetCommandCache. A new entry has no
    // renderer or material, and recording skips it until both are set. If its shader is left unset
    // while the material has one, the next UpdateCommandCache fills in shader and bounds and puts
    // shaderPass back to 0.
    x.Class<CommandCache>("CommandCache")
        .Factory([] { return CommandCache(); })
        .Field("lightmapScaleOffset", &CommandCache::lightmapScaleOffset)
        .Field("renderer", &CommandCache::renderer)
        .Field("mat", &CommandCache::mat)
        .Field("subMeshIdx", &CommandCache::subMeshIdx)
        .Field("shaderPass", &CommandCache::shaderPass)
        .Field("shader", &CommandCache::shader)
        .Field("bounds", &CommandCache::bounds);
    // The getters for the texture, draw list and planes are left out, so scripts steer the mirror
    // only through these calls and the two settings.
    x.Class<MirrorReflection>("MirrorReflection")
        .Base<LuaBehaviour>()
        .Field("Renderers", &MirrorReflection::Renderers)
        .Field("TextureSize", &MirrorReflection::TextureSize)
        .Constant("luaFuncName", MirrorReflection::luaFuncName)
        .Method("UpdateCommandCache", &MirrorReflection::UpdateCommandCache)
        .Method("SetCommandCache", &MirrorReflection::SetCommandCache)
        .Method("Resize", &MirrorReflection::Resize)
        .Method("GetModifiedMatrix", &MirrorReflection::GetModifiedMatrix)
        .Method("AddCommandBuffer", &MirrorReflection::AddCommandBuffer)
        .Method("RemoveCommandBuffers", &MirrorReflection::RemoveCommandBuffers);
}

}  // namespace kz9
