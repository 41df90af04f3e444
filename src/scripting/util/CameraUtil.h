#pragma once
// Camera matrices and point conversions, and their allocation-free raw forms for scripts.
#include <glm/glm.hpp>

struct lua_State;

namespace kz9 {
namespace engine {
class Camera;
}

class CameraUtil {
public:
    // The projection in the graphics device's conventions. OpenGL ES keeps clip depth in -1..1 and
    // draws textures the same way up as the frame, so the matrix passes through unchanged.
    static glm::mat4 GpuProjection(const glm::mat4& projection, bool renderIntoTexture);
    static glm::mat4 VPMatrix(const engine::Camera& camera, bool renderIntoTexture);

    static int GetVPMatrixNoGc(lua_State* L);
    static int GetViewMatrixNoGc(lua_State* L);
    static int GetProjectionMatrixNoGc(lua_State* L);
    static int WorldToScreenPointNoGc(lua_State* L);
    static int WorldToViewportPointNoGc(lua_State* L);
    static int ViewportToWorldPointNoGc(lua_State* L);
};

}  // namespace kz9
