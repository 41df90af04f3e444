/*
 * Moves boxes by a matrix and culls boxes and spheres against six inward-facing planes, which
 * FrustumPlanes scales to unit normals so that TestSphere can compare plane distances directly
 * with a radius.
 */
#include "engine/graphics/Bounds.h"

#include <cmath>

#include <glm/geometric.hpp>

namespace kz9::engine {

Bounds Transformed(const Bounds& b, const glm::mat4& m) {
    Bounds out;
    out.center = glm::vec3(m * glm::vec4(b.center, 1));
    const glm::vec3& e = b.extents;
    // Absolute values keep the half extents from cancelling or turning negative: a quarter turn
    // about z simply swaps e.x and e.y.
    for (int i = 0; i < 3; ++i)
        out.extents[i] = std::abs(m[0][i]) * e.x + std::abs(m[1][i]) * e.y + std::abs(m[2][i]) * e.z;
    return out;
}

Frustum FrustumPlanes(const glm::mat4& vp) {
    // Rows of the matrix (glm is column-major).
    glm::vec4 r[4];
    for (int i = 0; i < 4; ++i) r[i] = {vp[0][i], vp[1][i], vp[2][i], vp[3][i]};
    // Clip space keeps -w <= x, y, z <= w, so each pair of planes is the w row plus and minus one
    // axis row. The near plane therefore expects a depth range of -w to w.
    Frustum f = {r[3] + r[0], r[3] - r[0], r[3] + r[1], r[3] - r[1], r[3] + r[2], r[3] - r[2]};
    for (auto& p : f) {
        float len = glm::length(glm::vec3(p));
        // A plane with a zero normal is left unscaled rather than divided by zero.
        if (len > 0) p /= len;
    }
    return f;
}

bool TestBounds(const Frustum& f, const Bounds& b) {
    for (const auto& p : f) {
        glm::vec3 n(p);
        float r = std::abs(n.x) * b.extents.x + std::abs(n.y) * b.extents.y + std::abs(n.z) * b.extents.z;
        // r is the box's reach along the normal. The box is rejected when it lies wholly behind
        // one plane, so a box outside near a corner can still pass.
        if (glm::dot(n, b.center) + p.w < -r) return false;
    }
    return true;
}

bool TestSphere(const Frustum& f, const glm::vec3& c, float radius) {
    for (const auto& p : f)
        if (glm::dot(glm::vec3(p), c) + p.w < -radius) return false;
    return true;
}

}  // namespace kz9::engine
