/*
 * Forwards the static queries to the shared PhysicsScene, which Get() creates on first use,
 * without syncing first, so a ray meets colliders where the last sync or Add placed them.
 */
#include "engine/physics/Physics.h"

#include "engine/lua/MathTypes.h"
#include "engine/physics/PhysicsScene.h"

namespace kz9::engine {

bool Physics::Raycast(const glm::vec3& origin, const glm::vec3& direction, RaycastHit& hit, float maxDistance,
                      int layerMask) {
    return PhysicsScene::Get().Raycast(origin, direction, hit, maxDistance, layerMask);
}

bool Physics::Raycast(const Ray& ray, RaycastHit& hit, float maxDistance, int layerMask) {
    // The direction needs no unit length, since the scene normalizes it.
    return Raycast(ray.origin, ray.direction, hit, maxDistance, layerMask);
}

int Physics::RaycastNonAlloc(const glm::vec3& origin, const glm::vec3& direction, std::span<RaycastHit> out,
                             float maxDistance, int layerMask) {
    return PhysicsScene::Get().RaycastNonAlloc(origin, direction, out, maxDistance, layerMask);
}

void Physics::SyncTransforms() { PhysicsScene::Get().SyncTransforms(); }

}  // namespace kz9::engine
