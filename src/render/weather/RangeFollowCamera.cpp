/*
 * Picks a camera to follow at Start, then copies its position, shifted by the offset, and its
 * rotation on every update.
 */
#include "render/weather/RangeFollowCamera.h"

#include <glm/geometric.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/graphics/Camera.h"

namespace kz9 {

namespace {
std::shared_ptr<engine::Camera> MainCamera() {
    // The first tagged camera in list order wins.
    for (engine::Camera* c : engine::Camera::AllCameras())
        if (c->gameObject().tag == "MainCamera")
            return std::static_pointer_cast<engine::Camera>(c->shared_from_this());
    return nullptr;
}
}  // namespace

void RangeFollowCamera::SetCamera(const std::shared_ptr<engine::Camera>& cam) { mainCamTrans = cam; }

void RangeFollowCamera::Start() {
    // A live camera given through SetCamera before Start is kept.
    if (!engine::IsNil(mainCamTrans.lock())) return;
    if (auto main = MainCamera()) mainCamTrans = main;
    else if (!engine::IsNil(camera)) mainCamTrans = camera;
}

void RangeFollowCamera::Update() {
    auto cam = mainCamTrans.lock();
    // Without a live camera the object stays where it was; no new one is searched for here.
    if (engine::IsNil(cam)) return;
    const engine::Transform& t = cam->transform();
    // For an unrotated camera at the origin looking along +Z, offset (0, 2, 5) gives (0, 2, 5).
    transform().set_position(t.position() + glm::normalize(t.forward()) * offset.z + glm::normalize(t.right()) * offset.x +
                             glm::vec3(0, 1, 0) * offset.y);
    transform().set_eulerAngles(t.eulerAngles());
}

}  // namespace kz9
