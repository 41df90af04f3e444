#include "engine/graphics/Camera.h"

#include <glm/ext/matrix_clip_space.hpp>
#include <glm/ext/matrix_transform.hpp>
#include <glm/matrix.hpp>

#include <cmath>

#include "engine/core/Transform.h"
#include "engine/device/Device.h"

namespace kz9::engine {

int Camera::pixelWidth() const { return Device::Profile().screenWidth; }
int Camera::pixelHeight() const { return Device::Profile().screenHeight; }
float Camera::aspect() const {
    const int h = pixelHeight();
    return h > 0 ? static_cast<float>(pixelWidth()) / static_cast<float>(h) : 1.f;
}

glm::mat4 Camera::worldToCameraMatrix() const {
    glm::mat4 flip = glm::scale(glm::mat4(1), glm::vec3(1, 1, -1));
    return flip * transform().worldToLocalMatrix();
}

glm::mat4 Camera::projectionMatrix() const {
    if (orthographic) {
        const float h = orthographicSize, w = orthographicSize * aspect();
        return glm::ortho(-w, w, -h, h, nearClipPlane, farClipPlane);
    }
    return glm::perspective(glm::radians(fieldOfView), aspect(), nearClipPlane, farClipPlane);
}

glm::vec3 Camera::WorldToViewportPoint(const glm::vec3& world) const {
    // The projection worked out for one point: the same result as projectionMatrix() applied to
    // the view-space point, without building the matrix per call.
    const glm::vec3 local = transform().InverseTransformPoint(world);  // x right, y up, z ahead
    const float halfH = orthographic ? orthographicSize : std::tan(glm::radians(fieldOfView) * 0.5f);
    const float w = orthographic || local.z == 0 ? 1.f : local.z;
    return {local.x / (halfH * aspect() * w) * 0.5f + 0.5f, local.y / (halfH * w) * 0.5f + 0.5f, local.z};
}

glm::vec3 Camera::WorldToScreenPoint(const glm::vec3& world) const {
    const glm::vec3 v = WorldToViewportPoint(world);
    return {v.x * static_cast<float>(pixelWidth()), v.y * static_cast<float>(pixelHeight()), v.z};
}

glm::vec3 Camera::ViewportToWorldPoint(const glm::vec3& viewport) const {
    // The point in the camera's own space (x right, y up, z ahead), then out to the world: no
    // matrix inverse per call.
    const float halfH = orthographic ? orthographicSize : viewport.z * std::tan(glm::radians(fieldOfView) * 0.5f);
    const glm::vec3 local((viewport.x * 2.f - 1.f) * halfH * aspect(), (viewport.y * 2.f - 1.f) * halfH, viewport.z);
    return transform().TransformPoint(local);
}

}  // namespace kz9::engine
