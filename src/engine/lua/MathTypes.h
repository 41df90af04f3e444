#pragma once
// The engine's small geometry records that scripts receive as value objects, beside the GLM
// vectors, quaternion and matrix and the engine Color.
#include <glm/glm.hpp>

namespace kz9::engine {

// An axis-aligned box by centre and half size.
struct Bounds {
    glm::vec3 center{0.f};
    glm::vec3 extents{0.f};
    Bounds() = default;
    Bounds(const glm::vec3& c, const glm::vec3& size) : center(c), extents(size * 0.5f) {}
    glm::vec3 size() const { return extents * 2.f; }
    glm::vec3 min() const { return center - extents; }
    glm::vec3 max() const { return center + extents; }
    void Encapsulate(const glm::vec3& p) {
        glm::vec3 lo = glm::min(min(), p), hi = glm::max(max(), p);
        center = (lo + hi) * 0.5f;
        extents = (hi - lo) * 0.5f;
    }
    bool Contains(const glm::vec3& p) const {
        return glm::all(glm::lessThanEqual(min(), p)) && glm::all(glm::lessThanEqual(p, max()));
    }
    bool operator==(const Bounds&) const = default;
};

struct Ray {
    glm::vec3 origin{0.f};
    glm::vec3 direction{0.f, 0.f, 1.f};  // kept normalised
    Ray() = default;
    Ray(const glm::vec3& o, const glm::vec3& d)
        : origin(o), direction(glm::length(d) > 0 ? glm::normalize(d) : d) {}
    glm::vec3 GetPoint(float distance) const { return origin + direction * distance; }
    bool operator==(const Ray&) const = default;
};

// The plane dot(normal, p) + distance = 0.
struct Plane {
    glm::vec3 normal{0.f, 1.f, 0.f};
    float distance = 0;
    Plane() = default;
    Plane(const glm::vec3& n, float d) : normal(glm::normalize(n)), distance(d) {}
    Plane(const glm::vec3& n, const glm::vec3& point)
        : normal(glm::normalize(n)), distance(-glm::dot(glm::normalize(n), point)) {}
    float GetDistanceToPoint(const glm::vec3& p) const { return glm::dot(normal, p) + distance; }
    bool GetSide(const glm::vec3& p) const { return GetDistanceToPoint(p) > 0; }
    bool operator==(const Plane&) const = default;
};

}  // namespace kz9::engine
