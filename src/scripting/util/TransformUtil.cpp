/*
 * Reads and edits node poses for scripts. The raw getters go through PoseNoGc, which fills a
 * vector the script passes in, so a bad argument becomes a Lua error by way of RawCall. The
 * single-component setters and movers go through SetComponent and AddComponent, which read the
 * whole vector, change one entry and write the whole vector back. The getter and setter are
 * template arguments, so position, angles and scale share the same code.
 */
#include "scripting/util/TransformUtil.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "engine/core/Transform.h"
#include "scripting/util/RawArgs.h"

namespace kz9 {

using engine::Transform;

namespace {

// Expects the transform at index 1 and a vector at index 2. The vector is overwritten in place and
// pushed again as the result, so the script gets back the object it passed in.
template <glm::vec3 (Transform::*Get)() const>
int PoseNoGc(lua_State* L) {
    return RawCall(L, [L] {
        const Transform& t = RawObject<Transform>(L, 1);
        RawValue<glm::vec3>(L, 2) = (t.*Get)();
        lua_pushvalue(L, 2);
        return 1;
    });
}

// Sets component i of a vector-valued pose unless it is already approximately equal.
template <glm::vec3 (Transform::*Get)() const, void (Transform::*Set)(const glm::vec3&)>
void SetComponent(Transform& t, int i, float value) {
    glm::vec3 v = (t.*Get)();
    // Compares with the value just read, so the setter is not called at all for a change within
    // the tolerance, and small steps below it do not add up over repeated calls.
    if (TransformUtil::Approximately(v[i], value)) return;
    v[i] = value;
    (t.*Set)(v);
}

// Has no such check: the setter is called for a delta of 0 as well.
template <glm::vec3 (Transform::*Get)() const, void (Transform::*Set)(const glm::vec3&)>
void AddComponent(Transform& t, int i, float delta) {
    glm::vec3 v = (t.*Get)();
    v[i] += delta;
    (t.*Set)(v);
}

}  // namespace

int TransformUtil::GetPositionNoGc(lua_State* L) { return PoseNoGc<&Transform::position>(L); }
int TransformUtil::GetLocalPositionNoGc(lua_State* L) { return PoseNoGc<&Transform::localPosition>(L); }
int TransformUtil::GetEulerAnglesNoGc(lua_State* L) { return PoseNoGc<&Transform::eulerAngles>(L); }
int TransformUtil::GetLocalEulerAnglesNoGc(lua_State* L) { return PoseNoGc<&Transform::localEulerAngles>(L); }
int TransformUtil::GetLocalScaleNoGc(lua_State* L) { return PoseNoGc<&Transform::localScale>(L); }

bool TransformUtil::Approximately(float a, float b) {
    return std::abs(b - a) <
           std::max(0.000001f * std::max(std::abs(a), std::abs(b)), std::numeric_limits<float>::denorm_min() * 8);
}

// The point goes through the node's own TransformPoint, not its parent's, so the result depends on
// where the node is now.
void TransformUtil::SetWorldPositionByLocalPosition(Transform& node, float x, float y, float z) {
    node.set_position(node.TransformPoint({x, y, z}));
}

void TransformUtil::SetX(Transform& n, float v) { SetComponent<&Transform::localPosition, &Transform::set_localPosition>(n, 0, v); }
void TransformUtil::SetY(Transform& n, float v) { SetComponent<&Transform::localPosition, &Transform::set_localPosition>(n, 1, v); }
void TransformUtil::SetZ(Transform& n, float v) { SetComponent<&Transform::localPosition, &Transform::set_localPosition>(n, 2, v); }
void TransformUtil::MoveX(Transform& n, float d) { AddComponent<&Transform::localPosition, &Transform::set_localPosition>(n, 0, d); }
void TransformUtil::MoveY(Transform& n, float d) { AddComponent<&Transform::localPosition, &Transform::set_localPosition>(n, 1, d); }
void TransformUtil::MoveZ(Transform& n, float d) { AddComponent<&Transform::localPosition, &Transform::set_localPosition>(n, 2, d); }

// Takes the rotation of the component's transform as a whole, with no check for an unchanged
// value.
void TransformUtil::SetRotation(Transform& node, const engine::Component& component) {
    node.set_rotation(component.transform().rotation());
}

// The angle functions rewrite all three local Euler angles, so the two untouched ones are set to
// whatever the getter returned.
void TransformUtil::SetRotationX(Transform& n, float v) { SetComponent<&Transform::localEulerAngles, &Transform::set_localEulerAngles>(n, 0, v); }
void TransformUtil::SetRotationY(Transform& n, float v) { SetComponent<&Transform::localEulerAngles, &Transform::set_localEulerAngles>(n, 1, v); }
void TransformUtil::SetRotationZ(Transform& n, float v) { SetComponent<&Transform::localEulerAngles, &Transform::set_localEulerAngles>(n, 2, v); }
void TransformUtil::RotateX(Transform& n, float d) { AddComponent<&Transform::localEulerAngles, &Transform::set_localEulerAngles>(n, 0, d); }
void TransformUtil::RotateY(Transform& n, float d) { AddComponent<&Transform::localEulerAngles, &Transform::set_localEulerAngles>(n, 1, d); }
void TransformUtil::RotateZ(Transform& n, float d) { AddComponent<&Transform::localEulerAngles, &Transform::set_localEulerAngles>(n, 2, d); }
void TransformUtil::SetScaleX(Transform& n, float v) { SetComponent<&Transform::localScale, &Transform::set_localScale>(n, 0, v); }
void TransformUtil::SetScaleY(Transform& n, float v) { SetComponent<&Transform::localScale, &Transform::set_localScale>(n, 1, v); }
void TransformUtil::SetScaleZ(Transform& n, float v) { SetComponent<&Transform::localScale, &Transform::set_localScale>(n, 2, v); }

void TransformUtil::MoveChildrenTo(Transform& source, Transform& dest) {
    // A snapshot: each SetParent shrinks the source's child list.
    const std::vector<Transform*> children = source.children();
    for (Transform* c : children) c->SetParent(&dest, true);
}

}  // namespace kz9
