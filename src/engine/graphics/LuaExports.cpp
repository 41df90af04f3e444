// The rendering basics for scripts: Engine.Texture, Texture2D, Sprite, Material, Font and Camera
// (the other rendering services are in RenderingLuaExports.cpp).
#include "engine/lua/LuaExport.h"

#include "engine/graphics/Camera.h"
#include "engine/graphics/CommandBuffer.h"
#include "engine/graphics/RenderTexture.h"
#include "engine/graphics/Font.h"
#include "engine/graphics/Material.h"
#include "engine/graphics/Sprite.h"
#include "engine/graphics/Texture.h"

namespace kz9::engine {

// Binds six C++ classes for scripts. Member pointers go in directly where the signature suits a
// script; small lambdas adapt the rest, turning byte arrays, separate rectangle numbers and
// character codes into what the C++ side takes.
KZ9_LUA_EXPORTS(Graphics) {
    // RenderStep sets the current camera just before rendering it and back to null right after, so
    // scripts should read "current" inside rendering callbacks and be ready for null elsewhere.
    x.Class<Camera>("Engine.Camera")
        .Base<Component>()
        .Fields()
        .Method("WorldToScreenPoint", &Camera::WorldToScreenPoint)
        .Method("WorldToViewportPoint", &Camera::WorldToViewportPoint)
        .Method("ViewportToWorldPoint", &Camera::ViewportToWorldPoint)
        .Method("AddCommandBuffer", &Camera::AddCommandBuffer)
        .Method("RemoveCommandBuffer", &Camera::RemoveCommandBuffer)
        .Method("RemoveCommandBuffers", &Camera::RemoveCommandBuffers)
        .Method("RemoveAllCommandBuffers", &Camera::RemoveAllCommandBuffers)
        .Method("SetTargetBuffers", &Camera::SetTargetBuffers)
        .Method("ClearTargetBuffers", &Camera::ClearTargetBuffers)
        .StaticProperty("current", [] { return Camera::current(); });
    // The base texture gets no factory: scripts construct a Texture2D and read its width and
    // height through this base.
    x.Class<Texture>("Engine.Texture")
        .Base<Object>()
        .Property("width", &Texture::width)
        .Property("height", &Texture::height);
    // LoadImage splits the script's byte array into pointer and length. EncodeToPNG copies the
    // encoded characters into a new byte array, because the string holding them dies when the
    // lambda returns.
    x.Class<Texture2D>("Engine.Texture2D")
        .Base<Texture>()
        .Factory([](int w, int h) { return std::make_shared<Texture2D>(w, h); })
        .Method("LoadImage", [](Texture2D& t, const Bytes& b) { return t.LoadImage(b.data(), b.size()); })
        .Method("EncodeToPNG", [](const Texture2D& t) { auto s = t.EncodeToPNG(); return Bytes(s.begin(), s.end()); })
        .Method("GetPixel", &Texture2D::GetPixel)
        .Method("SetPixel", &Texture2D::SetPixel)
        .Method("Resize", &Texture2D::Resize);
    x.Class<Sprite>("Engine.Sprite")
        .Base<Object>()
        .StaticMethod("Create", [](const std::shared_ptr<Texture>& t, float x0, float y0, float w, float h, glm::vec2 pivot) {
            // The four numbers are a corner and a size, not two corners: 0, 16, 32, 48 is a region
            // 32 wide and 48 high starting at (0, 16). Pixels per unit cannot be given here, so
            // Sprite::Create decides it.
            return Sprite::Create(t, {x0, y0, w, h}, pivot);
        })
        .Property("texture", [](const Sprite& s) { return s.texture(); })
        .Property("pivot", &Sprite::pivot)
        .Property("pixelsPerUnit", &Sprite::pixelsPerUnit);
    // One factory makes a material from a shader name, the other copies a material. Each value
    // accessor is registered twice under one script name, once by property name and once by
    // interned id; both entries are needed, or scripts that keep ids lose access.
    x.Class<Material>("Engine.Material")
        .Base<Object>()
        .Factory([](const std::string& shader) { return std::make_shared<Material>(shader); })
        .Factory([](const std::shared_ptr<Material>& m) { return std::make_shared<Material>(*m); })
        .Property("shaderName", [](const Material& m) { return m.shaderName(); })
        .Field("renderQueue", &Material::renderQueue)
        .Method("HasProperty", &Material::HasProperty)
        .Method("SetFloat", &Material::SetFloat)
        .Method("SetFloat", &Material::SetFloatById)
        .Method("GetFloat", &Material::GetFloat)
        .Method("GetFloat", &Material::GetFloatById)
        .Method("SetVector", &Material::SetVector)
        .Method("SetVector", &Material::SetVectorById)
        .Method("GetVector", &Material::GetVector)
        .Method("GetVector", &Material::GetVectorById)
        .Method("SetColor", &Material::SetColor)
        .Method("SetColor", &Material::SetColorById)
        .Method("GetColor", &Material::GetColor)
        .Method("GetColor", &Material::GetColorById)
        .Method("SetMatrix", &Material::SetMatrix)
        .Method("SetMatrix", &Material::SetMatrixById)
        .Method("GetMatrix", &Material::GetMatrix)
        .Method("GetMatrix", &Material::GetMatrixById)
        .Method("SetTexture", &Material::SetTexture)
        .Method("SetTexture", &Material::SetTextureById)
        .Method("GetTexture", &Material::GetTexture)
        .Method("GetTexture", &Material::GetTextureById)
        .Method("EnableKeyword", &Material::EnableKeyword)
        .Method("DisableKeyword", &Material::DisableKeyword)
        .Method("IsKeywordEnabled", &Material::IsKeywordEnabled);
    x.Class<Font>("Engine.Font")
        .Base<Object>()
        .StaticMethod("FromBytes", [](const std::string& name, const Bytes& b) {
            // Building the string from the byte range keeps zero bytes, at which a C string would
            // end.
            return Font::FromMemory(name, std::string(b.begin(), b.end()));
        })
        .Method("HasCharacter", [](const Font& f, int c) { return f.HasCharacter(static_cast<char32_t>(c)); });
}

}  // namespace kz9::engine
