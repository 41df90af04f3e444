/*
 * Keeps the list of enabled cameras and works out where a camera draws, its matrices, its command
 * lists and its point conversions. OnEnable and OnDisable maintain the list, and AllCameras
 * filters and sorts a copy of it for drawing. Sizes come from the chosen target or else the device
 * profile, and they feed the aspect ratio, which in turn feeds the projection and the point
 * conversions. Changing a target therefore changes all of these at the next call, with no update
 * step.
 */
#include "engine/graphics/Camera.h"

#include <algorithm>
#include <cmath>

#include <glm/ext/matrix_clip_space.hpp>
#include <glm/ext/matrix_transform.hpp>
#include <glm/matrix.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/device/Device.h"
#include "engine/graphics/CommandBuffer.h"
#include "engine/graphics/GraphicsDevice.h"
#include "engine/graphics/RenderTexture.h"

namespace kz9::engine {

namespace {
// Plain pointers in enabling order. They own nothing, so the destructor has to take its camera
// out.
std::vector<Camera*>& Enabled() {
    static std::vector<Camera*> v;
    return v;
}
Camera* currentCamera = nullptr;
// Also clears the current camera when it is the one leaving, so current() cannot return a
// destroyed camera.
void Drop(Camera* c) {
    auto& v = Enabled();
    v.erase(std::remove(v.begin(), v.end(), c), v.end());
    if (currentCamera == c) currentCamera = nullptr;
}
}  // namespace

Camera::Camera() = default;
Camera::~Camera() { Drop(this); }

void Camera::OnEnable() {
    // Removing first prevents a double entry, and an enabled-again camera goes to the end of the
    // order. It also stops being the current camera if it was.
    Drop(this);
    Enabled().push_back(this);
}
void Camera::OnDisable() { Drop(this); }

std::vector<Camera*> Camera::AllCameras() {
    std::vector<Camera*> out;
    for (Camera* c : Enabled())
        if (c->isActiveAndEnabled()) out.push_back(c);
    std::stable_sort(out.begin(), out.end(), [](const Camera* a, const Camera* b) { return a->depth < b->depth; });
    return out;
}

Camera* Camera::current() { return currentCamera; }
void Camera::set_current(Camera* camera) { currentCamera = camera; }

void Camera::SetTargetBuffers(std::vector<std::shared_ptr<RenderTexture>> colors, std::shared_ptr<RenderTexture> depth) {
    // With nulls gone, front() in mainTarget is a real texture. Later buffers move down: {a, null,
    // b} becomes {a, b}.
    colors.erase(std::remove(colors.begin(), colors.end(), nullptr), colors.end());
    colorBuffers_ = std::move(colors);
    depthBuffer_ = std::move(depth);
    // A target texture wins over the buffers in mainTarget and sizeTarget, so it has to go for the
    // buffers to take effect. Setting one afterwards hides them again.
    targetTexture = nullptr;
}

void Camera::ClearTargetBuffers() {
    colorBuffers_.clear();
    depthBuffer_ = nullptr;
    targetTexture = nullptr;
}

std::shared_ptr<RenderTexture> Camera::mainTarget() const {
    if (targetTexture) return targetTexture;
    // With no colour buffers, a depth-only camera takes its depth buffer as the main target, and
    // so its size from it.
    return colorBuffers_.empty() ? depthBuffer_ : colorBuffers_.front();
}

// What mainTarget names, without taking a reference (point conversions ask for the size each call).
const RenderTexture* Camera::sizeTarget() const {
    if (targetTexture) return targetTexture.get();
    return colorBuffers_.empty() ? depthBuffer_.get() : colorBuffers_.front().get();
}

int Camera::pixelWidth() const {
    const RenderTexture* t = sizeTarget();
    return t ? t->width() : Device::Profile().screenWidth;
}
int Camera::pixelHeight() const {
    const RenderTexture* t = sizeTarget();
    return t ? t->height() : Device::Profile().screenHeight;
}
float Camera::aspect() const {
    const int h = pixelHeight();
    // A zero height gives 1 instead of a division by zero. A 1080 by 1920 target gives 0.5625.
    return h > 0 ? static_cast<float>(pixelWidth()) / static_cast<float>(h) : 1.f;
}

glm::mat4 Camera::worldToCameraMatrix() const {
    glm::mat4 flip = glm::scale(glm::mat4(1), glm::vec3(1, 1, -1));
    // Transforms have z pointing ahead while view space looks down -z. The flip comes after the
    // move into local space, so a point 5 units ahead ends at z = -5.
    return flip * transform().worldToLocalMatrix();
}

glm::mat4 Camera::projectionMatrix() const {
    if (orthographic) {
        // Size 5 at aspect 0.5625 spans 5 up and down and 2.8125 to either side.
        const float h = orthographicSize, w = orthographicSize * aspect();
        return glm::ortho(-w, w, -h, h, nearClipPlane, farClipPlane);
    }
    return glm::perspective(glm::radians(fieldOfView), aspect(), nearClipPlane, farClipPlane);
}

glm::mat4 Camera::gpuProjectionMatrix() const {
    auto* d = GraphicsDevice::Current();
    return d ? d->GpuProjection(projectionMatrix(), drawsIntoTexture()) : projectionMatrix();
}

void Camera::AddCommandBuffer(CameraEvent at, std::shared_ptr<CommandBuffer> list) {
    if (list) lists_[at].push_back(std::move(list));
}

void Camera::RemoveCommandBuffer(CameraEvent at, const std::shared_ptr<CommandBuffer>& list) {
    auto it = lists_.find(at);
    if (it == lists_.end()) return;
    auto& v = it->second;
    // Takes out every entry of this list at the event, even if it was added several times.
    v.erase(std::remove(v.begin(), v.end(), list), v.end());
}

void Camera::RemoveCommandBuffers(CameraEvent at) { lists_.erase(at); }
void Camera::RemoveAllCommandBuffers() { lists_.clear(); }

const std::vector<std::shared_ptr<CommandBuffer>>& Camera::GetCommandBuffers(CameraEvent at) const {
    // A shared empty vector gives the returned reference something lasting to refer to when the
    // event has no lists.
    static const std::vector<std::shared_ptr<CommandBuffer>> none;
    auto it = lists_.find(at);
    return it == lists_.end() ? none : it->second;
}

int Camera::commandBufferCount() const {
    int n = 0;
    for (const auto& [at, v] : lists_) n += static_cast<int>(v.size());
    return n;
}

float Camera::HalfHeightAtUnitDepth() const {
    // The cached tangent belongs to the angle in tanHalfFovFor_, so comparing angles is enough to
    // notice direct writes to the public field.
    if (fieldOfView != tanHalfFovFor_) {
        tanHalfFov_ = std::tan(glm::radians(fieldOfView) * 0.5f);
        tanHalfFovFor_ = fieldOfView;
    }
    return tanHalfFov_;
}

glm::vec3 Camera::WorldToViewportPoint(const glm::vec3& world) const {
    // The projection worked out for one point: the same result as projectionMatrix() applied to
    // the view-space point, without building the matrix per call.
    const glm::vec3 local = transform().InverseTransformPoint(world);  // x right, y up, z ahead
    const float halfH = orthographic ? orthographicSize : HalfHeightAtUnitDepth();
    // Perspective divides by depth; orthographic does not. Depth 0 also uses 1 to avoid dividing
    // by zero. With a 90 degree field, y = 5 at z = 10 gives 5 / 10 * 0.5 + 0.5 = 0.75.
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
    const float halfH = orthographic ? orthographicSize : viewport.z * HalfHeightAtUnitDepth();
    // Undoes WorldToViewportPoint: with a 90 degree field, viewport y 0.75 at z 10 gives (1.5 - 1)
    // * 10 = 5. In perspective at z 0, all viewport points fall on the camera's position.
    const glm::vec3 local((viewport.x * 2.f - 1.f) * halfH * aspect(), (viewport.y * 2.f - 1.f) * halfH, viewport.z);
    return transform().TransformPoint(local);
}

}  // namespace kz9::engine
