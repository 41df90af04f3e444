#pragma once
// Keeps its object (a rain or snow emitter) in front of a camera: `offset` along the camera's right
// and forward axes and the world's up, turned as the camera is turned.
#include <memory>

#include <glm/vec3.hpp>

#include "engine/core/Component.h"

namespace kz9::engine {
class Camera;
}

namespace kz9 {

class RangeFollowCamera : public engine::Component {
public:
    std::string TypeName() const override { return "RangeFollowCamera"; }

    std::shared_ptr<engine::Camera> camera;
    glm::vec3 offset{0, 0, 0};

    void SetCamera(const std::shared_ptr<engine::Camera>& cam);
    // The followed camera: the scene's main camera (tagged "MainCamera"), else `camera`.
    void Start() override;
    void Update() override;

    std::shared_ptr<engine::Camera> followed() const { return mainCamTrans.lock(); }

private:
    // The followed camera, weakly: a camera destroyed later is no longer followed.
    std::weak_ptr<engine::Camera> mainCamTrans;
};

}  // namespace kz9
