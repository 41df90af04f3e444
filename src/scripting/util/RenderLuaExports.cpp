// The render-target, command-list and texture operations of LuaCallHostUtil as scripts see them
// (its other members are in LuaExports.cpp).
#include "engine/assets/Asset.h"
#include "engine/graphics/Camera.h"
#include "engine/graphics/CommandBuffer.h"
#include "engine/graphics/Material.h"
#include "engine/graphics/RenderTexture.h"
#include "engine/graphics/Texture.h"
#include "engine/lua/LuaExport.h"
#include "scripting/util/LuaCallHostUtil.h"

namespace kz9 {

KZ9_LUA_EXPORTS(ScriptingUtilRender) {
    using U = LuaCallHostUtil;
    x.Class<LuaCallHostUtil>("LuaCallHostUtil")
        .StaticMethod("OffsetVPMatrix", &U::OffsetVPMatrix)
        .StaticMethod("ClearTargetBuffers", &U::ClearTargetBuffers)
        .StaticMethod("SetTargetBuffers", &U::SetTargetBuffers)
        .StaticMethod("SetCmdTargetBuffers", &U::SetCmdTargetBuffers)
        .StaticMethod("Blit", &U::Blit)
        .StaticMethod("Texture2DEncodeToJPG", &U::Texture2DEncodeToJPG)  // bytes cross as a string
        .StaticMethod("Texture2DEncodeToPNG", &U::Texture2DEncodeToPNG)
        .StaticMethod("NoiseFileToBytes", &U::NoiseFileToBytes);
}

}  // namespace kz9
