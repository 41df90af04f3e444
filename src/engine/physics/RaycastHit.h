#pragma once
// One ray query result. The collider is held weakly: a hit kept in a reused buffer never keeps a
// destroyed object alive, and reports no collider once it is gone.
#include <memory>

#include <glm/glm.hpp>

namespace kz9::engine {

class Collider;
class Transform;

struct RaycastHit {
    glm::vec3 point{0.f};
    glm::vec3 normal{0.f};
    float distance = 0;
    std::weak_ptr<Collider> colliderRef;

    std::shared_ptr<Collider> collider() const { return colliderRef.lock(); }
    Transform* transform() const;  // the collider's transform, or nullptr
};

}  // namespace kz9::engine
