/*
 * Declares static helpers that work on a node given by reference and keep no state of their own.
 * The NoGc functions are raw Lua functions that take their arguments from the stack; the others
 * are plain calls on engine objects.
 */
#pragma once
// Allocation-free reads of a node's pose for scripts, and setters of one pose component that skip
// unchanged values (sparing the node's change marking).
#include <glm/glm.hpp>

struct lua_State;

namespace kz9 {
namespace engine {
class Component;
class Transform;
}  // namespace engine

class TransformUtil {
public:
    // Each getter takes the transform and a vector to fill, and returns that same vector as its
    // one result.
    static int GetPositionNoGc(lua_State* L);
    static int GetLocalPositionNoGc(lua_State* L);
    static int GetEulerAnglesNoGc(lua_State* L);
    static int GetLocalEulerAnglesNoGc(lua_State* L);
    static int GetLocalScaleNoGc(lua_State* L);

    // The engine's float comparison.
    static bool Approximately(float a, float b);

    // Maps the point through the node itself, so calling it twice with the same point can move the
    // node twice.
    static void SetWorldPositionByLocalPosition(engine::Transform& node, float x, float y, float z);
    static void SetX(engine::Transform& node, float value);
    static void SetY(engine::Transform& node, float value);
    static void SetZ(engine::Transform& node, float value);
    // The Move functions change the local position and write it back even for a delta of 0.
    static void MoveX(engine::Transform& node, float delta);
    static void MoveY(engine::Transform& node, float delta);
    static void MoveZ(engine::Transform& node, float delta);
    static void SetRotation(engine::Transform& node, const engine::Component& component);
    static void SetRotationX(engine::Transform& node, float degrees);
    static void SetRotationY(engine::Transform& node, float degrees);
    static void SetRotationZ(engine::Transform& node, float degrees);
    static void RotateX(engine::Transform& node, float degrees);
    static void RotateY(engine::Transform& node, float degrees);
    static void RotateZ(engine::Transform& node, float degrees);
    static void SetScaleX(engine::Transform& node, float value);
    static void SetScaleY(engine::Transform& node, float value);
    static void SetScaleZ(engine::Transform& node, float value);
    static void MoveChildrenTo(engine::Transform& source, engine::Transform& dest);
};

}  // namespace kz9
