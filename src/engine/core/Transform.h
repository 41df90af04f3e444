#pragma once
// Position, rotation and scale in a parent chain. Rotations use quaternions; Euler angles are in
// degrees and apply Z, then X, then Y (the engine's order), the same as scripts expect.
#include <memory>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/Component.h"
#include "engine/core/FieldTable.h"

namespace kz9::engine {

class Transform : public Component {
public:
    Transform();
    ~Transform() override;
    std::string TypeName() const override { return "Transform"; }
    bool IsBehaviour() const override { return false; }

    // ---- hierarchy ----
    Transform* parent() const { return parent_; }
    // Reparents; worldPositionStays keeps the world pose (the engine default).
    void SetParent(Transform* parent, bool worldPositionStays = true);
    int childCount() const { return static_cast<int>(children_.size()); }
    Transform& GetChild(int index) const;  // throws std::out_of_range
    const std::vector<Transform*>& children() const { return children_; }
    int GetSiblingIndex() const;
    void SetSiblingIndex(int index);
    void SetAsLastSibling();
    void SetAsFirstSibling();
    // The descendant at a slash-separated path of names ("a/b/c"); nullptr when there is none.
    Transform* Find(std::string_view path) const;
    Transform* root();
    bool IsChildOf(const Transform& other) const;

    // ---- local pose ----
    glm::vec3 localPosition() const { return localPosition_; }
    void set_localPosition(const glm::vec3& p);
    glm::quat localRotation() const { return localRotation_; }
    void set_localRotation(const glm::quat& q);
    glm::vec3 localEulerAngles() const;
    void set_localEulerAngles(const glm::vec3& degrees);
    glm::vec3 localScale() const { return localScale_; }
    void set_localScale(const glm::vec3& s);

    // ---- world pose ----
    glm::vec3 position() const;
    void set_position(const glm::vec3& p);
    glm::quat rotation() const;
    void set_rotation(const glm::quat& q);
    glm::vec3 eulerAngles() const;
    void set_eulerAngles(const glm::vec3& degrees);
    glm::vec3 lossyScale() const;
    glm::mat4 localToWorldMatrix() const;
    glm::mat4 worldToLocalMatrix() const;

    glm::vec3 forward() const;  // +Z
    glm::vec3 up() const;       // +Y
    glm::vec3 right() const;    // +X
    glm::vec3 TransformPoint(const glm::vec3& p) const;
    glm::vec3 InverseTransformPoint(const glm::vec3& p) const;
    glm::vec3 TransformDirection(const glm::vec3& d) const;
    void Translate(const glm::vec3& delta, bool relativeToSelf = true);
    void Rotate(const glm::vec3& eulerDegrees, bool relativeToSelf = true);
    void LookAt(const glm::vec3& target, const glm::vec3& worldUp = {0, 1, 0});

    // Bumped on every change of this transform or an ancestor's pose (caches compare it).
    unsigned long long version() const;

protected:
    virtual void OnTransformChanged() {}
    virtual void OnParentChanged() {}

private:
    friend class GameObject;
    friend class World;
    void MarkDirty();
    glm::vec3 localPosition_{0.f};
    glm::quat localRotation_{1.f, 0.f, 0.f, 0.f};
    glm::vec3 localScale_{1.f};
    Transform* parent_ = nullptr;
    std::vector<Transform*> children_;
    mutable glm::mat4 worldCache_{1.f};
    mutable unsigned long long cacheVersion_ = ~0ull;
    // The inverse too: cameras and point conversions ask for it many times per frame.
    mutable glm::mat4 inverseCache_{1.f};
    mutable unsigned long long inverseVersion_ = ~0ull;
    unsigned long long localVersion_ = 0;
};

// Templates place a node through its "transform" settings ("position", "rotation", "scale"), not
// these names; the clone copies the local pose. Relations (parent, root) are no fields.
KZ9_FIELDS(Transform, void,
    Prop("position", &Transform::position, &Transform::set_position, kFieldNoTemplate | kFieldNoClone),
    Prop("localPosition", &Transform::localPosition, &Transform::set_localPosition, kFieldNoTemplate),
    Prop("rotation", &Transform::rotation, &Transform::set_rotation, kFieldNoTemplate | kFieldNoClone),
    Prop("localRotation", &Transform::localRotation, &Transform::set_localRotation, kFieldNoTemplate),
    Prop("eulerAngles", &Transform::eulerAngles, &Transform::set_eulerAngles, kFieldNoTemplate | kFieldNoClone),
    Prop("localEulerAngles", &Transform::localEulerAngles, &Transform::set_localEulerAngles,
         kFieldNoTemplate | kFieldNoClone),
    Prop("localScale", &Transform::localScale, &Transform::set_localScale, kFieldNoTemplate),
    Prop("lossyScale", &Transform::lossyScale),
    Prop("localToWorldMatrix", &Transform::localToWorldMatrix),
    Prop("worldToLocalMatrix", &Transform::worldToLocalMatrix),
    Prop("forward", &Transform::forward),
    Prop("up", &Transform::up),
    Prop("right", &Transform::right))

// Conversions with the engine's Euler order (degrees; Z, then X, then Y).
glm::quat QuatFromEuler(const glm::vec3& degrees);
glm::vec3 EulerFromQuat(const glm::quat& q);

}  // namespace kz9::engine
