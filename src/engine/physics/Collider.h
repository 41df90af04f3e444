#pragma once
// Colliders: shapes on scene objects that ray queries can hit. There is no dynamics; the collision
// world only answers queries. A collider joins the physics scene while it is enabled on an active
// object and follows its transform (position, rotation and lossy scale) once per frame.
#include <memory>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Component.h"

class btCollisionObject;
class btCollisionShape;

namespace kz9::engine {

class Collider : public Component {
public:
    Collider();
    ~Collider() override;
    bool IsBehaviour() const override { return false; }
    void OnEnable() override;
    void OnDisable() override;

    // Local offset of the shape's centre.
    glm::vec3 center{0.f};

    // Internal: the physics scene's hooks.
    btCollisionObject* collisionObject() const { return object_.get(); }
    // Rebuilds the shape when its parameters changed; true when it did.
    bool RefreshShape();
    unsigned long long syncedVersion = ~0ull;

protected:
    // The shape for the current parameters, before the transform's scale.
    virtual std::unique_ptr<btCollisionShape> MakeShape() const = 0;
    // The parameters the shape is built from; compared on every sync to notice changes.
    virtual void AppendKey(std::vector<float>& key) const = 0;
public:
    // The shape's scaling for the transform's lossy scale (a sphere stays round).
    virtual glm::vec3 ShapeScale(const glm::vec3& lossy) const { return glm::abs(lossy); }
protected:

private:
    std::unique_ptr<btCollisionObject> object_;
    std::unique_ptr<btCollisionShape> shape_;
    std::vector<float> key_;
    std::vector<float> scratch_;
};

class BoxCollider final : public Collider {
public:
    std::string TypeName() const override { return "BoxCollider"; }
    glm::vec3 size{1.f};

protected:
    std::unique_ptr<btCollisionShape> MakeShape() const override;
    void AppendKey(std::vector<float>& key) const override;
};

class SphereCollider final : public Collider {
public:
    std::string TypeName() const override { return "SphereCollider"; }
    float radius = 0.5f;
    glm::vec3 ShapeScale(const glm::vec3& lossy) const override;

protected:
    std::unique_ptr<btCollisionShape> MakeShape() const override;
    void AppendKey(std::vector<float>& key) const override;
};

class CapsuleCollider final : public Collider {
public:
    std::string TypeName() const override { return "CapsuleCollider"; }
    float radius = 0.5f;
    float height = 2.f;  // end to end, caps included
    int direction = 1;   // axis of the height: 0 x, 1 y, 2 z

protected:
    std::unique_ptr<btCollisionShape> MakeShape() const override;
    void AppendKey(std::vector<float>& key) const override;
};

// A triangle mesh (both faces hit). Set vertices and triangles, then the scene picks them up.
class MeshCollider final : public Collider {
public:
    std::string TypeName() const override { return "MeshCollider"; }
    void SetMesh(std::vector<glm::vec3> vertices, std::vector<int> triangles);
    const std::vector<glm::vec3>& vertices() const { return vertices_; }
    const std::vector<int>& triangles() const { return triangles_; }

protected:
    std::unique_ptr<btCollisionShape> MakeShape() const override;
    void AppendKey(std::vector<float>& key) const override;

private:
    std::vector<glm::vec3> vertices_;
    std::vector<int> triangles_;
    unsigned meshVersion_ = 0;
};

}  // namespace kz9::engine
