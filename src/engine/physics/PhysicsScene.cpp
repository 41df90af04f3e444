/*
 * Keeps a Bullet collision world in step with the engine's colliders and answers ray queries
 * against it. Add places a collider, SyncTransforms later moves those whose transform version or
 * shape changed, and both make the cached world bounds stale. A query gets a unit direction and a
 * shortened length from RayEnd, runs rayTest with a callback that filters by layer, and turns the
 * result into RaycastHit values. Colliders are held by raw pointer and not owned, so each must be
 * removed before it is destroyed.
 */
#include "engine/physics/PhysicsScene.h"

#include <btBulletCollisionCommon.h>

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Player.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"

namespace kz9::engine {
namespace {

btVector3 Bt(const glm::vec3& v) { return {v.x, v.y, v.z}; }
glm::vec3 Glm(const btVector3& v) { return {v.x(), v.y(), v.z()}; }

// The user pointer must have been set to the Collider, as the cast is unchecked. A layer outside 0
// to 31 matches no mask, which also keeps the shift defined. With mask 0xFFFFFFFB and layer 2 the
// shift gives 0x3FFFFFFE, whose lowest bit is 0, so the object is skipped.
bool OnLayers(const btCollisionObject* o, int mask) {
    auto* c = static_cast<const Collider*>(o->getUserPointer());
    const int layer = c->gameObject().layer();
    return layer >= 0 && layer < 32 && ((static_cast<unsigned>(mask) >> layer) & 1u);
}

struct ClosestOnLayers : btCollisionWorld::ClosestRayResultCallback {
    int mask;
    ClosestOnLayers(const btVector3& from, const btVector3& to, int m) : ClosestRayResultCallback(from, to), mask(m) {}
    // Filtering happens before the shape is tested, so an object on a masked-out layer cannot hide
    // one behind it.
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return OnLayers(static_cast<const btCollisionObject*>(proxy->m_clientObject), mask);
    }
};

// Every hit straight into the caller's buffer; when it is full, a nearer hit replaces the farthest.
struct AllIntoBuffer : btCollisionWorld::RayResultCallback {
    btVector3 from, to;
    float length;
    int mask;
    std::span<RaycastHit> out;
    int count = 0;
    AllIntoBuffer(const btVector3& f, const btVector3& t, float len, int m, std::span<RaycastHit> o)
        : from(f), to(t), length(len), mask(m), out(o) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return OnLayers(static_cast<const btCollisionObject*>(proxy->m_clientObject), mask);
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
        m_collisionObject = r.m_collisionObject;  // hasHit() reads it
        if (out.empty()) return 1;
        const float fraction = r.m_hitFraction;
        std::size_t slot = static_cast<std::size_t>(count);
        // While there is room the hit takes the next free slot. Once full, the farthest entry is
        // searched for on every hit: a buffer of two holding distances 3 and 8 takes a hit at 5 in
        // place of the 8 and drops one at 9.
        if (count == static_cast<int>(out.size())) {
            auto far = std::max_element(out.begin(), out.end(),
                                        [](const RaycastHit& a, const RaycastHit& b) { return a.distance < b.distance; });
            if (far->distance <= fraction * length) return 1;
            slot = static_cast<std::size_t>(far - out.begin());
        } else {
            ++count;
        }
        // Some shapes report the normal in their own space; the object's rotation then brings it
        // into world space.
        btVector3 n = normalInWorldSpace ? r.m_hitNormalLocal
                                         : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        RaycastHit& h = out[slot];
        h.point = Glm(from.lerp(to, fraction));
        // A zero normal is passed through, since normalizing it would divide by zero.
        h.normal = Glm(n.fuzzyZero() ? n : n.normalized());
        h.distance = fraction * length;
        auto* c = static_cast<Collider*>(r.m_collisionObject->getUserPointer());
        // shared_from_this requires that the collider is owned by a shared_ptr; the hit then keeps
        // only a weak reference.
        h.colliderRef = std::static_pointer_cast<Collider>(c->shared_from_this());
        return 1;  // keep looking: every hit counts
    }
};

}  // namespace

// The order of members matters: the world uses the dispatcher, broadphase and configuration
// declared before it, and reverse destruction takes the world down first.
struct PhysicsScene::Impl {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btCollisionWorld world{&dispatcher, &broadphase, &config};
    std::shared_ptr<int> hook;  // shared with the frame hook; use_count 1 once the Player dropped it
    glm::vec3 lo{0.f}, hi{0.f};
    bool boundsValid = false;
};

namespace {
std::unique_ptr<PhysicsScene>& Instance() {
    static std::unique_ptr<PhysicsScene> s;
    return s;
}
}  // namespace

PhysicsScene& PhysicsScene::Get() {
    auto& s = Instance();
    if (!s) s = std::make_unique<PhysicsScene>();
    return *s;
}

void PhysicsScene::Reset() {
    auto& s = Instance();
    if (!s) return;
    // Walks a copy of the list, because Remove changes colliders_ while the loop runs.
    for (Collider* c : std::vector<Collider*>(s->colliders_)) s->Remove(*c);
}

PhysicsScene::PhysicsScene() : impl_(std::make_unique<Impl>()) {}
PhysicsScene::~PhysicsScene() {
    for (Collider* c : colliders_) impl_->world.removeCollisionObject(c->collisionObject());
}

btCollisionWorld& PhysicsScene::world() { return impl_->world; }

// Adding a collider twice has no effect. RefreshShape comes before addCollisionObject because
// Bullet reads the object's shape to compute its bounds on insertion.
void PhysicsScene::Add(Collider& c) {
    if (std::find(colliders_.begin(), colliders_.end(), &c) != colliders_.end()) return;
    c.RefreshShape();
    c.syncedVersion = ~0ull;
    colliders_.push_back(&c);
    impl_->world.addCollisionObject(c.collisionObject());
    // Placed now, so a collider added this frame is hit at once.
    const Transform& t = c.transform();
    btTransform xf;
    xf.setOrigin(Bt(t.TransformPoint(c.center)));
    glm::quat q = t.rotation();
    xf.setRotation(btQuaternion(q.x, q.y, q.z, q.w));
    // A btTransform is set here with origin and rotation only, so the scale goes to the shape. The
    // box in the broadphase depends on both and is updated after them.
    c.collisionObject()->getCollisionShape()->setLocalScaling(Bt(c.ShapeScale(t.lossyScale())));
    c.collisionObject()->setWorldTransform(xf);
    impl_->world.updateSingleAabb(c.collisionObject());
    c.syncedVersion = t.version();
    impl_->boundsValid = false;
    HookFrame();
}

// Fills the gap with the last entry and shortens the list, so the order of colliders is not kept.
// A collider that is not in the scene is ignored.
void PhysicsScene::Remove(Collider& c) {
    auto it = std::find(colliders_.begin(), colliders_.end(), &c);
    if (it == colliders_.end()) return;
    impl_->world.removeCollisionObject(c.collisionObject());
    *it = colliders_.back();
    colliders_.pop_back();
    impl_->boundsValid = false;
}

// Registers one poller per Player. The poller holds a copy of the token, so a use count above 1
// means it is still registered. Without a current Player nothing is hooked, and the next Add tries
// again; until then only explicit SyncTransforms calls move colliders.
void PhysicsScene::HookFrame() {
    if (impl_->hook && impl_->hook.use_count() > 1) return;
    Player* p = Player::CurrentOrNull();
    if (!p) return;
    impl_->hook = std::make_shared<int>(0);
    p->AddPoller([token = impl_->hook] {
        // Looks the scene up afresh instead of capturing it, and compares tokens, so a poller left
        // from an earlier hook or scene does nothing.
        if (auto& s = Instance(); s && s->impl_->hook == token) s->SyncTransforms();
    });
}

int PhysicsScene::SyncTransforms() {
    int moved = 0;
    for (Collider* c : colliders_) {
        const Transform& t = c->transform();
        // Called before the version test so that a shape change is noticed even on a collider that
        // has not moved.
        const bool reshaped = c->RefreshShape();
        if (!reshaped && t.version() == c->syncedVersion) continue;
        btCollisionObject* o = c->collisionObject();
        btTransform xf;
        xf.setOrigin(Bt(t.TransformPoint(c->center)));
        glm::quat q = t.rotation();
        xf.setRotation(btQuaternion(q.x, q.y, q.z, q.w));
        o->getCollisionShape()->setLocalScaling(Bt(c->ShapeScale(t.lossyScale())));
        o->setWorldTransform(xf);
        impl_->world.updateSingleAabb(o);
        c->syncedVersion = t.version();
        ++moved;
    }
    if (moved) impl_->boundsValid = false;
    return moved;
}

// Normalizes the direction and picks how far the ray must run. The outputs are complete only when
// it returns true.
bool PhysicsScene::RayEnd(const glm::vec3& origin, const glm::vec3& dir, float maxDistance, glm::vec3& unit,
                          float& length) const {
    const float len = glm::length(dir);
    // The negated comparisons also reject NaN. An infinite maxDistance passes, because it is cut
    // below.
    if (!(len > 0) || !std::isfinite(len) || colliders_.empty() || !(maxDistance > 0)) return false;
    unit = dir / len;
    if (!impl_->boundsValid) {
        // Starts with an inverted box, so the first collider's bounds replace both corners.
        btVector3 lo(BT_LARGE_FLOAT, BT_LARGE_FLOAT, BT_LARGE_FLOAT), hi = -lo;
        for (Collider* c : colliders_) {
            btVector3 a, b;
            c->collisionObject()->getCollisionShape()->getAabb(c->collisionObject()->getWorldTransform(), a, b);
            lo.setMin(a);
            hi.setMax(b);
        }
        impl_->lo = Glm(lo);
        impl_->hi = Glm(hi);
        impl_->boundsValid = true;
    }
    // Beyond the farthest corner of the world's bounds nothing can be hit.
    glm::vec3 far = glm::max(glm::abs(impl_->lo - origin), glm::abs(impl_->hi - origin));
    // With bounds from -10 to 10 on each axis and the origin at the centre, the far corner is
    // about 17.3 away, so an infinite distance becomes about 18.3 while a maxDistance of 5 stays
    // 5. The extra unit keeps surfaces on the bounds inside the ray.
    length = std::min(maxDistance, glm::length(far) + 1.f);
    return true;
}

// Leaves hit untouched when it returns false.
bool PhysicsScene::Raycast(const glm::vec3& origin, const glm::vec3& direction, RaycastHit& hit, float maxDistance,
                           int layerMask) const {
    glm::vec3 unit;
    float length = 0;
    if (!RayEnd(origin, direction, maxDistance, unit, length)) return false;
    const btVector3 from = Bt(origin), to = Bt(origin + unit * length);
    ClosestOnLayers cb(from, to, layerMask);
    impl_->world.rayTest(from, to, cb);
    if (!cb.hasHit()) return false;
    hit.point = Glm(cb.m_hitPointWorld);
    hit.normal = Glm(cb.m_hitNormalWorld.fuzzyZero() ? cb.m_hitNormalWorld : cb.m_hitNormalWorld.normalized());
    // The fraction refers to the shortened ray, so it is scaled by length and not by maxDistance.
    hit.distance = cb.m_closestHitFraction * length;
    auto* c = static_cast<Collider*>(cb.m_collisionObject->getUserPointer());
    hit.colliderRef = std::static_pointer_cast<Collider>(c->shared_from_this());
    return true;
}

int PhysicsScene::RaycastNonAlloc(const glm::vec3& origin, const glm::vec3& direction, std::span<RaycastHit> out,
                                  float maxDistance, int layerMask) const {
    glm::vec3 unit;
    float length = 0;
    if (!RayEnd(origin, direction, maxDistance, unit, length)) return 0;
    const btVector3 from = Bt(origin), to = Bt(origin + unit * length);
    AllIntoBuffer cb(from, to, length, layerMask, out);
    impl_->world.rayTest(from, to, cb);
    // Bullet reports hits in no order of distance, so the filled part is sorted here; entries
    // after it are not touched.
    std::sort(out.begin(), out.begin() + cb.count,
              [](const RaycastHit& a, const RaycastHit& b) { return a.distance < b.distance; });
    return cb.count;
}

}  // namespace kz9::engine
