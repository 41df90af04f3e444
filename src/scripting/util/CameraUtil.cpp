#include "scripting/util/CameraUtil.h"

#include "engine/core/Transform.h"
#include "engine/graphics/Camera.h"
#include "scripting/util/RawArgs.h"

namespace kz9 {

using engine::Camera;

glm::mat4 CameraUtil::GpuProjection(const glm::mat4& projection, bool) { return projection; }

glm::mat4 CameraUtil::VPMatrix(const Camera& camera, bool renderIntoTexture) {
    return GpuProjection(camera.projectionMatrix(), renderIntoTexture) * camera.worldToCameraMatrix();
}

glm::vec3 CameraUtil::WorldToViewportPoint(const Camera& camera, const glm::vec3& world) {
    const glm::vec4 view = camera.worldToCameraMatrix() * glm::vec4(world, 1.f);
    const glm::vec4 clip = camera.projectionMatrix() * view;
    const float w = clip.w != 0 ? clip.w : 1.f;
    return {clip.x / w * 0.5f + 0.5f, clip.y / w * 0.5f + 0.5f, -view.z};
}

glm::vec3 CameraUtil::WorldToScreenPoint(const Camera& camera, const glm::vec3& world) {
    const glm::vec3 v = WorldToViewportPoint(camera, world);
    return {v.x * static_cast<float>(camera.pixelWidth()), v.y * static_cast<float>(camera.pixelHeight()), v.z};
}

glm::vec3 CameraUtil::ViewportToWorldPoint(const Camera& camera, const glm::vec3& viewport) {
    // The point at view depth z on the ray through the viewport point.
    const glm::mat4 proj = camera.projectionMatrix();
    const glm::mat4 inv = glm::inverse(proj * camera.worldToCameraMatrix());
    const glm::vec2 ndc(viewport.x * 2.f - 1.f, viewport.y * 2.f - 1.f);
    // Clip depth of view depth z: project (0, 0, -z).
    const glm::vec4 c = proj * glm::vec4(0, 0, -viewport.z, 1.f);
    const float ndcZ = c.w != 0 ? c.z / c.w : 0.f;
    const glm::vec4 p = inv * glm::vec4(ndc, ndcZ, 1.f);
    return p.w != 0 ? glm::vec3(p) / p.w : glm::vec3(p);
}

int CameraUtil::GetVPMatrixNoGc(lua_State* L) {
    return RawCall(L, [L] {
        const Camera& cam = RawObject<Camera>(L, 1);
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
template <glm::vec3 (*Fn)(const Camera&, const glm::vec3&)>
int PointNoGc(lua_State* L) {
    return RawCall(L, [L] {
        const Camera& cam = RawObject<Camera>(L, 1);
        const glm::vec3 p = RawValue<glm::vec3>(L, 2);
        RawValue<glm::vec3>(L, 3) = Fn(cam, p);
        lua_pushvalue(L, 3);
        return 1;
    });
}
}  // namespace

int CameraUtil::WorldToScreenPointNoGc(lua_State* L) { return PointNoGc<&CameraUtil::WorldToScreenPoint>(L); }
int CameraUtil::WorldToViewportPointNoGc(lua_State* L) { return PointNoGc<&CameraUtil::WorldToViewportPoint>(L); }
int CameraUtil::ViewportToWorldPointNoGc(lua_State* L) { return PointNoGc<&CameraUtil::ViewportToWorldPoint>(L); }

}  // namespace kz9
