#pragma once
// Axis-aligned boxes (the engine's Bounds, centre and half extents) moved by a matrix, and the
// plane tests cameras cull with.
#include <array>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/lua/MathTypes.h"

namespace kz9::engine {

// The box around `b` moved by `m`.
Bounds Transformed(const Bounds& b, const glm::mat4& m);

// Planes (xyz normal pointing in, w distance) of a view-projection matrix's frustum.
using Frustum = std::array<glm::vec4, 6>;
Frustum FrustumPlanes(const glm::mat4& viewProjection);
bool TestBounds(const Frustum& f, const Bounds& b);
bool TestSphere(const Frustum& f, const glm::vec3& center, float radius);

}  // namespace kz9::engine
