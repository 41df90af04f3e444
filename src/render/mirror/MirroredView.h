#pragma once
// The view of a camera mirrored about a plane: the reflected view matrix, a projection whose near
// plane is the mirror (so nothing behind the mirror is drawn into the reflection) and the frustum of
// the two together.
#include <array>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/graphics/Bounds.h"

namespace kz9::engine {
class Camera;
}

namespace kz9 {

struct MirroredView {
    glm::mat4 view{1};
    glm::mat4 projection{1};
    std::array<engine::Plane, 6> planes{};
    engine::Frustum frustum{};
    bool oblique = false;  // the near plane is the mirror (false: the camera's own projection)
    bool finite = false;   // false: the camera's own matrices hold no usable view (nothing to draw)
};

// The mirror plane through `point` facing along `normal`: (n, -n.p).
glm::vec4 MirrorPlane(const glm::vec3& point, const glm::vec3& normal);

// `projection` with its near plane replaced by `clip` (view space, the kept side positive). False,
// leaving `projection` as it was, when the clip plane passes through or behind the eye (nearly
// edge-on), or the projection cannot be inverted, or the result would not be finite.
bool ObliqueProjection(glm::mat4& projection, const glm::vec4& clip);

MirroredView ComputeMirroredView(const engine::Camera& camera, const glm::vec3& point, const glm::vec3& normal);

}  // namespace kz9
