#include "engine/graphics/Camera.h"

#include <glm/ext/matrix_clip_space.hpp>
#include <glm/ext/matrix_transform.hpp>
#include <glm/matrix.hpp>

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
    const glm::vec4 view = worldToCameraMatrix() * glm::vec4(world, 1.f);
    const glm::vec4 clip = projectionMatrix() * view;
    const float w = clip.w != 0 ? clip.w : 1.f;
    return {clip.x / w * 0.5f + 0.5f, clip.y / w * 0.5f + 0.5f, -view.z};
}

glm::vec3 Camera::WorldToScreenPoint(const glm::vec3& world) const {
    const glm::vec3 v = WorldToViewportPoint(world);
    return {v.x * static_cast<float>(pixelWidth()), v.y * static_cast<float>(pixelHeight()), v.z};
}

glm::vec3 Camera::ViewportToWorldPoint(const glm::vec3& viewport) const {
    const glm::mat4 proj = projectionMatrix();
    const glm::mat4 inv = glm::inverse(proj * worldToCameraMatrix());
    // The clip depth of view depth z, from projecting (0, 0, -z).
    const glm::vec4 c = proj * glm::vec4(0, 0, -viewport.z, 1.f);
    const float ndcZ = c.w != 0 ? c.z / c.w : 0.f;
    const glm::vec4 p = inv * glm::vec4(viewport.x * 2.f - 1.f, viewport.y * 2.f - 1.f, ndcZ, 1.f);
    return p.w != 0 ? glm::vec3(p) / p.w : glm::vec3(p);
}

}  // namespace kz9::engine
