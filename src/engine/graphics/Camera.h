#pragma once
// A camera: perspective or orthographic projection over the frame (the device profile's screen).
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include "engine/core/Component.h"
#include "engine/core/FieldTable.h"

namespace kz9::engine {

class Camera : public Component {
public:
    std::string TypeName() const override { return "Camera"; }
    bool IsBehaviour() const override { return false; }

    bool orthographic = true;
    // Half the height of the view in world units, for an orthographic camera.
    float orthographicSize = 5.f;
    float fieldOfView = 60.f;  // vertical, degrees
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000.f;

    // The size drawn into: the device profile's screen.
    int pixelWidth() const;
    int pixelHeight() const;
    float aspect() const;
    // World to view space (looking down -z, as clip conventions expect), and the projection.
    glm::mat4 worldToCameraMatrix() const;
    glm::mat4 projectionMatrix() const;
    // Viewport: 0..1 from the bottom left; screen: pixels from the bottom left; z = distance in front.
    glm::vec3 WorldToViewportPoint(const glm::vec3& world) const;
    glm::vec3 WorldToScreenPoint(const glm::vec3& world) const;
    // The world point at view depth z on the ray through a viewport point.
    glm::vec3 ViewportToWorldPoint(const glm::vec3& viewport) const;
};
KZ9_FIELDS(Camera, void,
    Field("orthographic", &Camera::orthographic),
    Field("orthographicSize", &Camera::orthographicSize),
    Field("fieldOfView", &Camera::fieldOfView),
    Field("nearClipPlane", &Camera::nearClipPlane),
    Field("farClipPlane", &Camera::farClipPlane),
    Prop("pixelWidth", &Camera::pixelWidth),
    Prop("pixelHeight", &Camera::pixelHeight),
    Prop("aspect", &Camera::aspect),
    Prop("worldToCameraMatrix", &Camera::worldToCameraMatrix),
    Prop("projectionMatrix", &Camera::projectionMatrix))

}  // namespace kz9::engine
