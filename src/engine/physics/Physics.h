/*
 * Gives callers a stateless front to the shared physics scene, using layer masks in which bit n
 * stands for layer n.
 */
#pragma once
// Static ray queries on the current physics scene, with the engine's layer conventions.
#include <span>

#include <glm/glm.hpp>

#include "engine/physics/RaycastHit.h"

namespace kz9::engine {

struct Ray;

struct Physics {
    static constexpr int IgnoreRaycastLayer = 1 << 2;
    // Clears bit 2 and sets the rest, giving 0xFFFFFFFB, so layer 2 is skipped unless the caller
    // passes a mask that includes it.
    static constexpr int DefaultRaycastLayers = ~IgnoreRaycastLayer;
    static constexpr int AllLayers = ~0;
    static constexpr float Infinity = __builtin_huge_valf();

    static bool Raycast(const glm::vec3& origin, const glm::vec3& direction, RaycastHit& hit,
                        float maxDistance = Infinity, int layerMask = DefaultRaycastLayers);
    static bool Raycast(const Ray& ray, RaycastHit& hit, float maxDistance = Infinity,
                        int layerMask = DefaultRaycastLayers);
    // Entries of out past the returned count keep their old contents.
    static int RaycastNonAlloc(const glm::vec3& origin, const glm::vec3& direction, std::span<RaycastHit> out,
                               float maxDistance = Infinity, int layerMask = DefaultRaycastLayers);
    static void SyncTransforms();
};

}  // namespace kz9::engine
