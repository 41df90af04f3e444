/*
 * Keeps a tree of nodes, each with a position, rotation and scale relative to its parent, and
 * derives world-space values from them on demand. Changing the local pose or the parent ends in
 * MarkDirty, which stamps the node and its whole subtree with new version numbers. The matrix
 * getters rebuild their cache only when its version differs from that stamp, climbing through the
 * parents. World-space setters convert into the parent's space and then use the local setters.
 * Nodes without a parent are ordered by the World's root list instead.
 */
#include "engine/core/Transform.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"

namespace kz9::engine {
namespace {
unsigned long long g_poseVersion = 0;

float Wrap360(float deg) {
    float r = std::fmod(deg, 360.f);
    if (r < 0) r += 360.f;
    // Adding 360 to a tiny negative remainder such as -1e-9 rounds to exactly 360 in float, which
    // this brings back to 0.
    if (r >= 360.f) r -= 360.f;
    return r;
}
}  // namespace

glm::quat QuatFromEuler(const glm::vec3& d) {
    glm::vec3 r = glm::radians(d);
    glm::quat qx = glm::angleAxis(r.x, glm::vec3(1, 0, 0));
    glm::quat qy = glm::angleAxis(r.y, glm::vec3(0, 1, 0));
    glm::quat qz = glm::angleAxis(r.z, glm::vec3(0, 0, 1));
    return qy * qx * qz;  // Z applied first, then X, then Y
}

glm::vec3 EulerFromQuat(const glm::quat& q) {
    // R = Ry * Rx * Rz; GLM matrices are indexed [column][row].
    glm::mat3 m = glm::mat3_cast(glm::normalize(q));
    // This element equals -sin(x). Rounding can push it slightly past 1, where asin would return
    // NaN, hence the clamp.
    float sx = std::clamp(-m[2][1], -1.f, 1.f);
    float x = std::asin(sx);
    float y, z;
    if (std::abs(sx) < 0.999999f) {
        y = std::atan2(m[2][0], m[2][2]);
        z = std::atan2(m[0][1], m[1][1]);
    } else {  // gimbal lock: fold the roll into the yaw
        // Near x = 90 yaw and roll turn about the same axis and only their difference can be
        // recovered: (90, 50, 20) comes back as about (90, 30, 0).
        z = 0;
        y = std::atan2(-m[0][2], m[0][0]);
    }
    glm::vec3 deg = glm::degrees(glm::vec3(x, y, z));
    return {Wrap360(deg.x), Wrap360(deg.y), Wrap360(deg.z)};
}

Transform::Transform() = default;
Transform::~Transform() = default;

// ---- hierarchy ----

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
    if (parent == parent_) return;
    // IsChildOf walks up from the new parent; a cycle would make the parent walks and MarkDirty
    // run forever.
    if (parent == this || (parent && parent->IsChildOf(*this)))
        throw std::invalid_argument("SetParent: " + name() + " cannot be put under itself or its descendant");
    GameObject& go = gameObject();
    if (go.IsDestroyed() || (parent && (parent->IsDestroyed() || parent->gameObject().destroying_))) return;
    // The world pose and active state are read while the old parent is still linked, since the
    // getters go through parent_.
    glm::vec3 worldPos = position();
    glm::quat worldRot = rotation();
    glm::vec3 worldScale = lossyScale();
    bool wasActive = go.activeInHierarchy();
    auto self = go.shared_from_this();

    if (parent_) {
        std::erase(parent_->children_, this);
    } else if (go.inWorld_) {
        if (auto* w = World::CurrentOrNull()) w->RemoveRoot(&go);
    }
    parent_ = parent;
    if (parent) {
        parent->children_.push_back(this);
    } else if (auto* w = World::CurrentOrNull()) {
        w->AddRoot(self);
    }
    go.inWorld_ = true;

    if (worldPositionStays) {
        if (parent) {
            glm::quat pr = parent->rotation();
            glm::vec3 ps = parent->lossyScale();
            // With an unrotated parent at x = 10 and scale 2, a world x of 16 becomes local 3, and
            // a world scale of 1 becomes 0.5.
            localPosition_ = glm::vec3(parent->worldToLocalMatrix() * glm::vec4(worldPos, 1.f));
            localRotation_ = glm::normalize(glm::inverse(pr) * worldRot);
            auto safeDiv = [](float a, float b) { return b == 0.f ? 0.f : a / b; };
            localScale_ = {safeDiv(worldScale.x, ps.x), safeDiv(worldScale.y, ps.y), safeDiv(worldScale.z, ps.z)};
        } else {
            localPosition_ = worldPos;
            localRotation_ = worldRot;
            localScale_ = worldScale;
        }
    }
    // Needed even when the local values were kept, because the world matrix now depends on another
    // parent.
    MarkDirty();
    OnParentChanged();
    go.PropagateActiveChange(wasActive);
}

Transform& Transform::GetChild(int index) const {
    if (index < 0 || index >= childCount())
        throw std::out_of_range("GetChild: index " + std::to_string(index) + " out of range (" +
                                std::to_string(childCount()) + " children)");
    return *children_[static_cast<std::size_t>(index)];
}

int Transform::GetSiblingIndex() const {
    if (parent_) {
        auto it = std::find(parent_->children_.begin(), parent_->children_.end(), this);
        return static_cast<int>(it - parent_->children_.begin());
    }
    if (auto* w = World::CurrentOrNull()) {
        w->roots();  // closes the holes, so the slot is the index
        if (gameObject().rootSlot_ >= 0) return gameObject().rootSlot_;
    }
    return 0;
}

void Transform::SetSiblingIndex(int index) {
    auto move = [index](auto& v, auto pred) {
        auto it = std::find_if(v.begin(), v.end(), pred);
        if (it == v.end()) return;
        auto item = std::move(*it);
        v.erase(it);
        // The item is already out of the list here, so the index is its final position: moving A
        // to 2 in A, B, C, D gives B, C, A, D. Out-of-range values land at the nearest end.
        int i = std::clamp(index, 0, static_cast<int>(v.size()));
        v.insert(v.begin() + i, std::move(item));
    };
    if (parent_) {
        move(parent_->children_, [this](Transform* t) { return t == this; });
        parent_->OnTransformChanged();
    } else if (auto* w = World::CurrentOrNull()) {
        GameObject* g = &gameObject();
        w->CompactRoots();
        move(w->roots_, [g](const std::shared_ptr<GameObject>& r) { return r.get() == g; });
        w->CompactRoots();  // renumbers the slots
    }
}

void Transform::SetAsLastSibling() { SetSiblingIndex(1 << 30); }
void Transform::SetAsFirstSibling() { SetSiblingIndex(0); }

// Takes the first child matching each name and does not backtrack: if two children are called A
// and only the second has a B, A/B returns null. An empty path returns this transform, a trailing
// slash is accepted, and a leading or doubled slash returns null.
Transform* Transform::Find(std::string_view path) const {
    const Transform* cur = this;
    while (!path.empty()) {
        auto slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
        if (part.empty()) return nullptr;
        const Transform* next = nullptr;
        for (Transform* c : cur->children_)
            if (c->gameObject().name() == part) { next = c; break; }
        if (!next) return nullptr;
        cur = next;
    }
    return const_cast<Transform*>(cur);
}

Transform* Transform::root() {
    Transform* t = this;
    while (t->parent_) t = t->parent_;
    return t;
}

bool Transform::IsChildOf(const Transform& other) const {
    for (const Transform* t = this; t; t = t->parent_)
        if (t == &other) return true;
    return false;
}

// ---- local pose ----

void Transform::set_localPosition(const glm::vec3& p) { localPosition_ = p; MarkDirty(); }
// Normalizing on each write keeps rounding from building up over repeated Rotate calls, which
// would otherwise leak scale into the matrices.
void Transform::set_localRotation(const glm::quat& q) { localRotation_ = glm::normalize(q); MarkDirty(); }
glm::vec3 Transform::localEulerAngles() const { return EulerFromQuat(localRotation_); }
void Transform::set_localEulerAngles(const glm::vec3& d) { set_localRotation(QuatFromEuler(d)); }
void Transform::set_localScale(const glm::vec3& s) { localScale_ = s; MarkDirty(); }

// ---- world pose ----

glm::mat4 Transform::localToWorldMatrix() const {
    // Checking only this node's version is enough because MarkDirty also stamps the descendants
    // when an ancestor changes.
    if (cacheVersion_ != localVersion_) {
        glm::mat4 local = glm::translate(glm::mat4(1.f), localPosition_) * glm::mat4_cast(localRotation_) *
                          glm::scale(glm::mat4(1.f), localScale_);
        worldCache_ = parent_ ? parent_->localToWorldMatrix() * local : local;
        cacheVersion_ = localVersion_;
    }
    return worldCache_;
}

glm::mat4 Transform::worldToLocalMatrix() const {
    if (inverseVersion_ != localVersion_) {
        inverseCache_ = glm::inverse(localToWorldMatrix());
        inverseVersion_ = localVersion_;
    }
    return inverseCache_;
}

glm::vec3 Transform::position() const { return glm::vec3(localToWorldMatrix()[3]); }

void Transform::set_position(const glm::vec3& p) {
    set_localPosition(parent_ ? glm::vec3(parent_->worldToLocalMatrix() * glm::vec4(p, 1.f)) : p);
}

// Multiplied up the parent chain on every call, not cached and not taken from the matrix, so scale
// cannot distort it.
glm::quat Transform::rotation() const {
    return parent_ ? glm::normalize(parent_->rotation() * localRotation_) : localRotation_;
}

void Transform::set_rotation(const glm::quat& q) {
    set_localRotation(parent_ ? glm::inverse(parent_->rotation()) * q : q);
}

glm::vec3 Transform::eulerAngles() const { return EulerFromQuat(rotation()); }
void Transform::set_eulerAngles(const glm::vec3& d) { set_rotation(QuatFromEuler(d)); }

glm::vec3 Transform::lossyScale() const {
    // The scale left once the world rotation is taken out of the world matrix; exact without skew.
    glm::mat3 m = glm::transpose(glm::mat3_cast(rotation())) * glm::mat3(localToWorldMatrix());
    // The diagonal keeps the sign of a mirrored axis and drops skew: an unscaled child turned 45
    // degrees about z under a parent scaled (2, 1, 1) reports about 1.5 on x and y.
    return {m[0][0], m[1][1], m[2][2]};
}

glm::vec3 Transform::forward() const { return rotation() * glm::vec3(0, 0, 1); }
glm::vec3 Transform::up() const { return rotation() * glm::vec3(0, 1, 0); }
glm::vec3 Transform::right() const { return rotation() * glm::vec3(1, 0, 0); }

glm::vec3 Transform::TransformPoint(const glm::vec3& p) const {
    return glm::vec3(localToWorldMatrix() * glm::vec4(p, 1.f));
}
glm::vec3 Transform::InverseTransformPoint(const glm::vec3& p) const {
    return glm::vec3(worldToLocalMatrix() * glm::vec4(p, 1.f));
}
glm::vec3 Transform::TransformDirection(const glm::vec3& d) const { return rotation() * d; }

void Transform::Translate(const glm::vec3& delta, bool relativeToSelf) {
    set_position(position() + (relativeToSelf ? TransformDirection(delta) : delta));
}

// Multiplying on the right turns about the object's own axes; multiplying on the left turns about
// the world axes.
void Transform::Rotate(const glm::vec3& eulerDegrees, bool relativeToSelf) {
    glm::quat q = QuatFromEuler(eulerDegrees);
    if (relativeToSelf)
        set_localRotation(localRotation_ * q);
    else
        set_rotation(q * rotation());
}

void Transform::LookAt(const glm::vec3& target, const glm::vec3& worldUp) {
    glm::vec3 dir = target - position();
    if (glm::length(dir) < 1e-6f) return;
    dir = glm::normalize(dir);
    glm::vec3 up = worldUp;
    // A zero or parallel up vector leaves the roll undefined. Steep directions such as (0, 1, 0)
    // then fall back to z as up, flatter ones to y.
    if (glm::length(glm::cross(dir, up)) < 1e-6f) up = std::abs(dir.y) < 0.9f ? glm::vec3(0, 1, 0) : glm::vec3(0, 0, 1);
    set_rotation(glm::quatLookAtLH(dir, glm::normalize(up)));
}

unsigned long long Transform::version() const { return localVersion_; }

void Transform::MarkDirty() {
    localVersion_ = ++g_poseVersion;
    OnTransformChanged();
    // An index stays usable if a hook alters children_ during the walk, where an iterator might
    // not.
    for (std::size_t i = 0; i < children_.size(); ++i) children_[i]->MarkDirty();
}

}  // namespace kz9::engine
