/*
 * Gives each collider a Bullet collision object and keeps its shape in step with the collider's
 * parameters. Enabling adds the collider to the shared PhysicsScene and disabling removes it.
 * RefreshShape collects the parameters through AppendKey and calls MakeShape only when they differ
 * from those of the last build. The transform's scale is kept out of both and comes from
 * ShapeScale, so rescaling an object needs no new shape.
 */
#include "engine/physics/Collider.h"

#include <btBulletCollisionCommon.h>

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/physics/PhysicsScene.h"
#include "engine/physics/RaycastHit.h"

namespace kz9::engine {

Collider::Collider() : object_(std::make_unique<btCollisionObject>()) {
    // Lets code that holds only the Bullet object find its way back to the collider.
    object_->setUserPointer(this);
}

Collider::~Collider() {
    // The broadphase handle is set only while the object is in a collision world, so a collider
    // that was already removed is not removed twice.
    if (object_->getBroadphaseHandle()) PhysicsScene::Get().Remove(*this);
}

void Collider::OnEnable() { PhysicsScene::Get().Add(*this); }
void Collider::OnDisable() { PhysicsScene::Get().Remove(*this); }

bool Collider::RefreshShape() {
    scratch_.clear();
    AppendKey(scratch_);
    if (shape_ && scratch_ == key_) return false;
    auto shape = MakeShape();
    // The object is pointed at the new shape before the next line frees the old one, so it never
    // refers to a deleted shape.
    object_->setCollisionShape(shape.get());
    shape_ = std::move(shape);
    // Swapping keeps both buffers' memory for the next comparison.
    key_.swap(scratch_);
    return true;
}

Transform* RaycastHit::transform() const {
    auto c = colliderRef.lock();
    return c && !c->IsDestroyed() ? &c->transform() : nullptr;
}

namespace {
btVector3 Bt(const glm::vec3& v) { return {v.x, v.y, v.z}; }
}  // namespace

std::unique_ptr<btCollisionShape> BoxCollider::MakeShape() const {
    // Bullet takes half extents: a size of (2, 4, 6) gives (1, 2, 3).
    return std::make_unique<btBoxShape>(Bt(glm::abs(size) * 0.5f));
}
void BoxCollider::AppendKey(std::vector<float>& key) const { key.insert(key.end(), {size.x, size.y, size.z}); }

std::unique_ptr<btCollisionShape> SphereCollider::MakeShape() const {
    return std::make_unique<btSphereShape>(std::abs(radius));
}
void SphereCollider::AppendKey(std::vector<float>& key) const { key.push_back(radius); }
glm::vec3 SphereCollider::ShapeScale(const glm::vec3& lossy) const {
    glm::vec3 a = glm::abs(lossy);
    // The largest axis wins, so a scale of (1, -3, 2) gives 3 on every axis.
    return glm::vec3(std::max({a.x, a.y, a.z}));
}

std::unique_ptr<btCollisionShape> CapsuleCollider::MakeShape() const {
    const float r = std::abs(radius);
    // Bullet's capsule height leaves out the caps: height 2 with radius 0.5 gives a cylinder of 1.
    const float cylinder = std::max(0.f, std::abs(height) - 2 * r);  // a short capsule is a sphere
    switch (direction) {
        case 0: return std::make_unique<btCapsuleShapeX>(r, cylinder);
        case 2: return std::make_unique<btCapsuleShapeZ>(r, cylinder);
        default: return std::make_unique<btCapsuleShape>(r, cylinder);
    }
}
void CapsuleCollider::AppendKey(std::vector<float>& key) const {
    key.insert(key.end(), {radius, height, static_cast<float>(direction)});
}

namespace {

// The triangle arrays first, so that they outlive the shape that points into them.
struct MeshStorage {
    std::vector<btScalar> vertices;
    std::vector<int> indices;
    btTriangleIndexVertexArray array;
    MeshStorage(const std::vector<glm::vec3>& v, const std::vector<int>& t) : indices(t) {
        vertices.reserve(v.size() * 3);
        for (const auto& p : v) vertices.insert(vertices.end(), {p.x, p.y, p.z});
        // Bullet keeps pointers into both vectors, so they must be filled by now and never resized
        // later.
        array.addIndexedMesh(Mesh(), PHY_INTEGER);
    }
    btIndexedMesh Mesh() {
        btIndexedMesh m;
        m.m_numTriangles = static_cast<int>(indices.size() / 3);
        m.m_triangleIndexBase = reinterpret_cast<const unsigned char*>(indices.data());
        m.m_triangleIndexStride = 3 * sizeof(int);
        m.m_numVertices = static_cast<int>(vertices.size() / 3);
        m.m_vertexBase = reinterpret_cast<const unsigned char*>(vertices.data());
        m.m_vertexStride = 3 * sizeof(btScalar);
        return m;
    }
};

// MeshStorage must be the first base: bases are built in order and destroyed in reverse.
struct OwningMeshShape : MeshStorage, btBvhTriangleMeshShape {
    OwningMeshShape(const std::vector<glm::vec3>& v, const std::vector<int>& t)
        : MeshStorage(v, t), btBvhTriangleMeshShape(&array, true) {}
};

// Stands in for a mesh with no triangles: Bullet cannot build a tree over nothing.
struct EmptyShape : btEmptyShape {};

}  // namespace

void MeshCollider::SetMesh(std::vector<glm::vec3> vertices, std::vector<int> triangles) {
    if (triangles.size() % 3 != 0) throw std::invalid_argument("MeshCollider: triangle list is not a multiple of 3");
    // Everything is checked before anything is assigned, so a throw leaves the old mesh in place.
    for (int i : triangles)
        if (i < 0 || static_cast<std::size_t>(i) >= vertices.size())
            throw std::out_of_range("MeshCollider: triangle index " + std::to_string(i) + " outside the vertices");
    vertices_ = std::move(vertices);
    triangles_ = std::move(triangles);
    // The key holds this counter, which spares comparing whole meshes.
    ++meshVersion_;
}

std::unique_ptr<btCollisionShape> MeshCollider::MakeShape() const {
    if (triangles_.empty()) return std::make_unique<EmptyShape>();
    return std::make_unique<OwningMeshShape>(vertices_, triangles_);
}
void MeshCollider::AppendKey(std::vector<float>& key) const { key.push_back(static_cast<float>(meshVersion_)); }

}  // namespace kz9::engine
