// The camera as scripts see it (the other rendering services are in RenderingLuaExports.cpp).
#include "engine/graphics/Camera.h"
#include "engine/graphics/CommandBuffer.h"
#include "engine/graphics/RenderTexture.h"
#include "engine/lua/LuaExport.h"

namespace kz9::engine {

KZ9_LUA_EXPORTS(EngineGraphics) {
    x.Class<Camera>("Engine.Camera")
        .Base<Component>()
        .Field("orthographic", &Camera::orthographic)
        .Field("orthographicSize", &Camera::orthographicSize)
        .Field("fieldOfView", &Camera::fieldOfView)
        .Field("nearClipPlane", &Camera::nearClipPlane)
        .Field("farClipPlane", &Camera::farClipPlane)
        .Field("depth", &Camera::depth)
        .Field("cullingMask", &Camera::cullingMask)
        .Field("clearFlags", &Camera::clearFlags)
        .Field("backgroundColor", &Camera::backgroundColor)
        .Field("targetTexture", &Camera::targetTexture)
        .Property("pixelWidth", &Camera::pixelWidth)
        .Property("pixelHeight", &Camera::pixelHeight)
        .Property("aspect", &Camera::aspect)
        .Property("worldToCameraMatrix", &Camera::worldToCameraMatrix)
        .Property("projectionMatrix", &Camera::projectionMatrix)
        .Method("WorldToScreenPoint", &Camera::WorldToScreenPoint)
        .Method("WorldToViewportPoint", &Camera::WorldToViewportPoint)
        .Method("ViewportToWorldPoint", &Camera::ViewportToWorldPoint)
        .Method("AddCommandBuffer", &Camera::AddCommandBuffer)
        .Method("RemoveCommandBuffer", &Camera::RemoveCommandBuffer)
        .Method("RemoveCommandBuffers", &Camera::RemoveCommandBuffers)
        .Method("RemoveAllCommandBuffers", &Camera::RemoveAllCommandBuffers)
        .Property("commandBufferCount", &Camera::commandBufferCount);
}

}  // namespace kz9::engine
