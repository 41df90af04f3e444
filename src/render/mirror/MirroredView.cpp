/*
 * Builds the view and projection that render a scene as seen in a plane mirror.
 * ComputeMirroredView reflects the camera's view and moves the plane into that view space, and
 * ObliqueProjection then tilts the near plane onto the mirror so that geometry behind it is cut
 * off. Each step tests for degenerate input: unusable matrices become identity, and an unsuitable
 * plane leaves the camera's projection as it was. Frustum planes are taken last, from the final
 * matrices.
 */
#include "render/mirror/MirroredView.h"

#include <cmath>

#include <glm/geometric.hpp>
#include <glm/matrix.hpp>

#include "engine/graphics/Camera.h"
#include "scripting/util/LuaCallHostUtil.h"

namespace kz9 {

namespace {
// The eye closer to the mirror plane than this (world units) sees it edge-on.
constexpr float kEdgeOnDistance = 1e-4f;

bool Finite(const glm::mat4& m) {
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            if (!std::isfinite(m[c][r])) return false;
    return true;
}
bool Finite(const glm::vec4& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z) && std::isfinite(v.w);
}
}  // namespace

glm::vec4 MirrorPlane(const glm::vec3& point, const glm::vec3& normal) {
    // A point x lies on the plane when dot(normal, x) + w = 0. For normal (0, 1, 0) through height
    // 2 the plane is (0, 1, 0, -2), and a point at height 5 gives 3.
    return glm::vec4(normal, -glm::dot(normal, point));
}

bool ObliqueProjection(glm::mat4& projection, const glm::vec4& clipIn) {
    if (!Finite(projection) || !Finite(clipIn)) return false;
    const float det = glm::determinant(projection);
    // isnormal rejects zero, denormal, infinite and NaN determinants in one test.
    if (!std::isnormal(det) || !Finite(glm::inverse(projection))) return false;
    const float len = glm::length(glm::vec3(clipIn));
    // Written as a negation so that NaN is refused as well.
    if (!(len > 0)) return false;
    // Scaling all four parts keeps the plane and turns w into a distance: (0, 0, 2, -6) becomes
    // (0, 0, 1, -3), three units from the eye.
    const glm::vec4 clip = clipIn / len;
    // The technique needs the eye on the plane's negative side, clear of it.
    if (!(clip.w < -kEdgeOnDistance)) return false;
    // The view-space frustum corner opposite the clip plane, picked by the signs of the plane's x
    // and y.
    const glm::vec4 q = glm::inverse(projection) *
                        glm::vec4(LuaCallHostUtil::sgn(clip.x), LuaCallHostUtil::sgn(clip.y), 1.f, 1.f);
    const float d = glm::dot(clip, q);
    // The oblique technique divides by d, so a value near zero, measured against the length of q,
    // would blow up the matrix.
    if (!std::isfinite(d) || std::abs(d) < 1e-6f * glm::length(q)) return false;
    // Work happens on a copy, so each return of false leaves the caller's projection unchanged.
    glm::mat4 m = projection;
    LuaCallHostUtil::CalculateObliqueMatrix(m, clip);
    if (!Finite(m) || !std::isnormal(glm::determinant(m))) return false;
    projection = m;
    return true;
}

MirroredView ComputeMirroredView(const engine::Camera& camera, const glm::vec3& point, const glm::vec3& normal) {
    MirroredView out;
    const glm::vec4 plane = MirrorPlane(point, normal);
    const glm::mat4 reflection = LuaCallHostUtil::CalculateReflectionMatrix(plane);
    out.view = camera.worldToCameraMatrix() * reflection;
    const glm::vec3 p = glm::vec3(out.view * glm::vec4(point, 1.f));
    // w = 0 keeps the translation out of the normal, and the reflection turns it round. With an
    // identity camera view and a floor three units below the eye, n = (0, -1, 0), p = (0, -3, 0)
    // and clip.w = -3, which is accepted; an eye behind the mirror gives a positive w and is
    // refused.
    const glm::vec3 n = glm::vec3(out.view * glm::vec4(normal, 0.f));
    const glm::vec4 clip(n, -glm::dot(p, n));
    out.projection = camera.projectionMatrix();
    out.finite = Finite(out.view) && Finite(out.projection);
    if (!out.finite) {
        // Nothing sensible to draw with: identity rather than infinities.
        out.view = glm::mat4(1);
        out.projection = glm::mat4(1);
    } else {
        // On refusal the camera's own projection stays in use and oblique is false.
        out.oblique = ObliqueProjection(out.projection, clip);
    }
    // Computed after the projection change, so culling uses the same near plane as drawing.
    out.frustum = engine::FrustumPlanes(out.projection * out.view);
    for (std::size_t i = 0; i < out.planes.size(); ++i) {
        out.planes[i].normal = glm::vec3(out.frustum[i]);
        out.planes[i].distance = out.frustum[i].w;
    }
    return out;
}

}  // namespace kz9
