// Colliders, ray hits and the static ray queries as scripts see them.
#include "engine/core/StaticState.h"
#include "engine/lua/LuaExport.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsScene.h"

namespace kz9::engine {

// Reset detaches the colliders but keeps the PhysicsScene object itself, so a reference taken from
// Get() stays valid. It does nothing when no scene has been created yet.
KZ9_STATIC_RESET(PhysicsScene) { PhysicsScene::Reset(); }

// The shape fields are bound by member pointer, with no call to the scene here. PhysicsScene asks
// each collider through RefreshShape, during its sync, whether the shape changed.
KZ9_LUA_EXPORTS(EnginePhysics) {
    x.Class<Collider>("Engine.Collider").Base<Component>().Field("center", &Collider::center);
    x.Class<BoxCollider>("Engine.BoxCollider").Base<Collider>().Field("size", &BoxCollider::size);
    x.Class<SphereCollider>("Engine.SphereCollider").Base<Collider>().Field("radius", &SphereCollider::radius);
    x.Class<CapsuleCollider>("Engine.CapsuleCollider")
        .Base<Collider>()
        .Field("radius", &CapsuleCollider::radius)
        .Field("height", &CapsuleCollider::height)
        .Field("direction", &CapsuleCollider::direction);
    x.Class<MeshCollider>("Engine.MeshCollider")
        .Base<Collider>()
        .Method("SetMesh", [](MeshCollider& m, std::vector<glm::vec3> v, std::vector<int> t) {
            // Both lists arrive by value and are moved on, which spares a second copy of a large
            // mesh.
            m.SetMesh(std::move(v), std::move(t));
        });

    // The collider and transform are read through getters at each access, because the hit holds
    // its collider weakly and the answer can become null later.
    x.Class<RaycastHit>("Engine.RaycastHit")
        .Ctor<>()
        .Field("point", &RaycastHit::point)
        .Field("normal", &RaycastHit::normal)
        .Field("distance", &RaycastHit::distance)
        .Property("collider", [](const RaycastHit& h) { return h.collider(); })
        .Property("transform", [](const RaycastHit& h) { return h.transform(); });

    // C++ default arguments do not travel with a bound function, so the short Raycast forms exist
    // to apply them. A script that wants its own layer mask has to pass a distance as well.
    x.Class<Physics>("Engine.Physics")
        .Constant("IgnoreRaycastLayer", Physics::IgnoreRaycastLayer)
        .Constant("DefaultRaycastLayers", Physics::DefaultRaycastLayers)
        .Constant("AllLayers", Physics::AllLayers)
        .StaticMethod("Raycast",
                      [](const glm::vec3& o, const glm::vec3& d, LuaOut<RaycastHit> hit, float maxDistance,
                         int layerMask) { return Physics::Raycast(o, d, *hit, maxDistance, layerMask); })
        .StaticMethod("Raycast", [](const Ray& r, LuaOut<RaycastHit> hit, float maxDistance,
                                    int layerMask) { return Physics::Raycast(r, *hit, maxDistance, layerMask); })
        .StaticMethod("Raycast", [](const glm::vec3& o, const glm::vec3& d, LuaOut<RaycastHit> hit) {
            // Uses the defaults from Physics: unlimited distance and every layer but layer 2.
            return Physics::Raycast(o, d, *hit);
        })
        .StaticMethod("Raycast", [](const Ray& r, LuaOut<RaycastHit> hit) { return Physics::Raycast(r, *hit); })
        .StaticMethod("SyncTransforms", &Physics::SyncTransforms);
}

}  // namespace kz9::engine
