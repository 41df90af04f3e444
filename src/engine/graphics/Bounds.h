#pragma once
// An axis-aligned box (centre and half extents), and the plane tests cameras cull with.
#include <array>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

namespace kz9::engine {

struct Bounds {
    glm::vec3 center{0};
    glm::vec3 extents{0};

    glm::vec3 min() const { return center - extents; }
    glm::vec3 max() const { return center + extents; }
    void Encapsulate(const glm::vec3& p);
    void Encapsulate(const Bounds& b);
    // The box around this box moved by `m`.
    Bounds Transformed(const glm::mat4& m) const;
    bool operator==(const Bounds&) const = default;
};

// Planes (xyz normal pointing in, w distance) of a view-projection matrix's frustum.
using Frustum = std::array<glm::vec4, 6>;
Frustum FrustumPlanes(const glm::mat4& viewProjection);
bool TestBounds(const Frustum& f, const Bounds& b);
bool TestSphere(const Frustum& f, const glm::vec3& center, float radius);

}  // namespace kz9::engine
