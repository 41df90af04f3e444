/*
 * Computes camera matrices and converts points for Lua. The raw functions write their result into
 * a value the script passes as the last argument and return that same value, so a script can reuse
 * one matrix or vector from frame to frame.
 */
#include "scripting/util/CameraUtil.h"

#include "engine/core/Transform.h"
#include "engine/graphics/Camera.h"
#include "scripting/util/RawArgs.h"

namespace kz9 {

using engine::Camera;

glm::mat4 CameraUtil::GpuProjection(const glm::mat4& projection, bool) { return projection; }

glm::mat4 CameraUtil::VPMatrix(const Camera& camera, bool renderIntoTexture) {
    // With column vectors the right factor acts first: world to camera, then camera to clip space.
    return GpuProjection(camera.projectionMatrix(), renderIntoTexture) * camera.worldToCameraMatrix();
}

int CameraUtil::GetVPMatrixNoGc(lua_State* L) {
    return RawCall(L, [L] {
        const Camera& cam = RawObject<Camera>(L, 1);
        // A nil or missing flag counts as false.
        const bool rit = lua_toboolean(L, 2);
        RawValue<glm::mat4>(L, 3) = VPMatrix(cam, rit);
        lua_pushvalue(L, 3);
        return 1;
    });
}

int CameraUtil::GetViewMatrixNoGc(lua_State* L) {
    return RawCall(L, [L] {
        RawValue<glm::mat4>(L, 2) = RawObject<Camera>(L, 1).worldToCameraMatrix();
        lua_pushvalue(L, 2);
        return 1;
    });
}

int CameraUtil::GetProjectionMatrixNoGc(lua_State* L) {
    return RawCall(L, [L] {
        RawValue<glm::mat4>(L, 2) = RawObject<Camera>(L, 1).projectionMatrix();
        lua_pushvalue(L, 2);
        return 1;
    });
}

namespace {
// The conversion is a template parameter, so the three functions below share this body. Arguments
// are the camera, the input point and the output point.
template <glm::vec3 (Camera::*Fn)(const glm::vec3&) const>
int PointNoGc(lua_State* L) {
    return RawCall(L, [L] {
        const Camera& cam = RawObject<Camera>(L, 1);
        // Copied before the output is written, so input and output may be the same vector.
        const glm::vec3 p = RawValue<glm::vec3>(L, 2);
        RawValue<glm::vec3>(L, 3) = (cam.*Fn)(p);
        lua_pushvalue(L, 3);
        return 1;
    });
}
}  // namespace

int CameraUtil::WorldToScreenPointNoGc(lua_State* L) { return PointNoGc<&Camera::WorldToScreenPoint>(L); }
int CameraUtil::WorldToViewportPointNoGc(lua_State* L) { return PointNoGc<&Camera::WorldToViewportPoint>(L); }
int CameraUtil::ViewportToWorldPointNoGc(lua_State* L) { return PointNoGc<&Camera::ViewportToWorldPoint>(L); }

}  // namespace kz9
