#pragma once
// A camera: perspective or orthographic projection over the frame (the device profile's screen).
#include <glm/mat4x4.hpp>

#include "engine/core/Component.h"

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
};

}  // namespace kz9::engine
