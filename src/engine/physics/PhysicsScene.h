#pragma once
// The collision world the ray queries run on: every enabled collider of an active object, kept in
// step with its transform once per frame (only moved or reshaped colliders are touched).
#include <memory>
#include <span>
#include <vector>

#include <glm/glm.hpp>

#include "engine/physics/RaycastHit.h"

class btCollisionWorld;

namespace kz9::engine {

class Collider;

class PhysicsScene {
public:
    static PhysicsScene& Get();
    // Drops every collider (tests between cases).
    static void Reset();

    PhysicsScene();
    ~PhysicsScene();

    void Add(Collider& c);
    void Remove(Collider& c);
    int colliderCount() const { return static_cast<int>(colliders_.size()); }

    // Moves the colliders whose transforms or shapes changed since the last sync; returns how many.
    int SyncTransforms();

    // The nearest hit within maxDistance on the layers in layerMask; false when nothing is hit or
    // the direction has no length.
    bool Raycast(const glm::vec3& origin, const glm::vec3& direction, RaycastHit& hit, float maxDistance,
                 int layerMask) const;
    // Every hit into `out`, nearest first; returns the count (at most out.size(): the nearest ones).
    int RaycastNonAlloc(const glm::vec3& origin, const glm::vec3& direction, std::span<RaycastHit> out,
                        float maxDistance, int layerMask) const;

    btCollisionWorld& world();  // for the benchmark's baseline

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    std::vector<Collider*> colliders_;
    void HookFrame();
    // The ray's far end, kept inside the world's bounds so unlimited distances keep precision.
    bool RayEnd(const glm::vec3& origin, const glm::vec3& dir, float maxDistance, glm::vec3& unit,
                float& length) const;
};

}  // namespace kz9::engine
