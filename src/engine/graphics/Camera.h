#pragma once
// A camera: perspective or orthographic projection, the layers it draws (culling mask), where it
// draws (its target texture, else the frame), how it clears, its order among cameras (depth), and
// the command lists attached at its named points. The render step draws every enabled camera of an
// active object in depth order.
#include <map>
#include <memory>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include "engine/core/Component.h"
#include "engine/core/Color.h"
#include "engine/core/FieldTable.h"

namespace kz9::engine {

class CommandBuffer;
class RenderTexture;

enum class CameraEvent { BeforeSkybox = 0, BeforeImageEffects, BeforeForwardAlpha, AfterEverything };
enum class CameraClearFlags { Skybox = 1, SolidColor = 2, Depth = 3, Nothing = 4 };

class Camera : public Component {
public:
    Camera();
    ~Camera() override;
    std::string TypeName() const override { return "Camera"; }
    bool IsBehaviour() const override { return false; }
    void OnEnable() override;
    void OnDisable() override;

    bool orthographic = true;
    // Half the height of the view in world units, for an orthographic camera.
    float orthographicSize = 5.f;
    float fieldOfView = 60.f;  // vertical, degrees
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000.f;
    float depth = 0;           // cameras draw in increasing depth
    int cullingMask = -1;      // bit n: layer n is drawn
    CameraClearFlags clearFlags = CameraClearFlags::SolidColor;
    Color backgroundColor{0.19f, 0.30f, 0.47f, 0.f};
    std::shared_ptr<RenderTexture> targetTexture;

    // Draws into several colour buffers and one depth buffer at once (in place of targetTexture,
    // which it clears); ClearTargetBuffers goes back to the screen's buffers.
    void SetTargetBuffers(std::vector<std::shared_ptr<RenderTexture>> colors, std::shared_ptr<RenderTexture> depth);
    void ClearTargetBuffers();
    const std::vector<std::shared_ptr<RenderTexture>>& targetColorBuffers() const { return colorBuffers_; }
    const std::shared_ptr<RenderTexture>& targetDepthBuffer() const { return depthBuffer_; }
    // Draws into a texture of its own (a target texture or target buffers), not the frame.
    bool drawsIntoTexture() const { return targetTexture || !colorBuffers_.empty() || depthBuffer_; }
    // What a command list's "camera target" means: the target texture, else the first colour buffer.
    std::shared_ptr<RenderTexture> mainTarget() const;

    // The size drawn into: the target texture's, else the frame's (the device profile's screen).
    int pixelWidth() const;
    int pixelHeight() const;
    float aspect() const;
    // World to view space (looking down -z, as clip conventions expect), and the projection.
    glm::mat4 worldToCameraMatrix() const;
    glm::mat4 projectionMatrix() const;
    // The projection in the current device's conventions (identity conversion without a device).
    glm::mat4 gpuProjectionMatrix() const;
    bool DrawsLayer(int layer) const { return layer >= 0 && layer < 32 && (cullingMask >> layer) & 1; }

    void AddCommandBuffer(CameraEvent at, std::shared_ptr<CommandBuffer> list);
    void RemoveCommandBuffer(CameraEvent at, const std::shared_ptr<CommandBuffer>& list);
    void RemoveCommandBuffers(CameraEvent at);
    void RemoveAllCommandBuffers();
    const std::vector<std::shared_ptr<CommandBuffer>>& GetCommandBuffers(CameraEvent at) const;
    int commandBufferCount() const;

    // Viewport: 0..1 from the bottom left; screen: pixels from the bottom left; z = distance in front.
    glm::vec3 WorldToViewportPoint(const glm::vec3& world) const;
    glm::vec3 WorldToScreenPoint(const glm::vec3& world) const;
    // The world point at view depth z on the ray through a viewport point.
    glm::vec3 ViewportToWorldPoint(const glm::vec3& viewport) const;

    // Enabled cameras of active objects, in depth order (ties keep their enabling order).
    static std::vector<Camera*> AllCameras();
    // The camera the render step is drawing, or whose before-render calls run; null between cameras.
    static Camera* current();
    static void set_current(Camera* camera);  // the render step

private:
    const RenderTexture* sizeTarget() const;
    // Half the view height at depth 1: tan(fov / 2), worked out again only when the field changes
    // (the point conversions run many times a frame from scripts).
    float HalfHeightAtUnitDepth() const;

    std::map<CameraEvent, std::vector<std::shared_ptr<CommandBuffer>>> lists_;
    std::vector<std::shared_ptr<RenderTexture>> colorBuffers_;
    std::shared_ptr<RenderTexture> depthBuffer_;
    mutable float tanHalfFovFor_ = -1.f;
    mutable float tanHalfFov_ = 0.f;
};
KZ9_FIELDS(Camera, void,
    Field("orthographic", &Camera::orthographic),
    Field("orthographicSize", &Camera::orthographicSize),
    Field("fieldOfView", &Camera::fieldOfView),
    Field("nearClipPlane", &Camera::nearClipPlane),
    Field("farClipPlane", &Camera::farClipPlane),
    Field("depth", &Camera::depth),
    Field("cullingMask", &Camera::cullingMask),
    Field("clearFlags", &Camera::clearFlags),
    Field("backgroundColor", &Camera::backgroundColor),
    Field("targetTexture", &Camera::targetTexture),
    Prop("commandBufferCount", &Camera::commandBufferCount),
    Prop("pixelWidth", &Camera::pixelWidth),
    Prop("pixelHeight", &Camera::pixelHeight),
    Prop("aspect", &Camera::aspect),
    Prop("worldToCameraMatrix", &Camera::worldToCameraMatrix),
    Prop("projectionMatrix", &Camera::projectionMatrix))

}  // namespace kz9::engine
