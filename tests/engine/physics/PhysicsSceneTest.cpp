// Ray queries on the collision world: shapes, layer masks, distances, the caller's hit buffer and
// colliders following their transforms once per frame.
#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsScene.h"
#include "support/EngineTest.h"

namespace kz9::engine {
namespace {

class PhysicsSceneTest : public test::EngineTest {
protected:
    // A row of shapes along +x, each on its own layer:
    //   box (size 2) at x=5 on layer 8, sphere (r 1) at x=10 on layer 9, a mesh quad facing -x at x=15
    //   (layer 10), and a capsule (r 0.5, height 3, along y) at x=20 on layer 11.
    void SetUp() override {
        EngineTest::SetUp();
        auto box = GameObject::Create("box");
        box->transform().set_position({5, 0, 0});
        box->set_layer(8);
        box->AddComponent<BoxCollider>()->size = {2, 2, 2};
        auto sphere = GameObject::Create("sphere");
        sphere->transform().set_position({10, 0, 0});
        sphere->set_layer(9);
        sphere->AddComponent<SphereCollider>()->radius = 1;
        auto quad = GameObject::Create("quad");
        quad->transform().set_position({15, 0, 0});
        quad->set_layer(10);
        quad->AddComponent<MeshCollider>()->SetMesh({{0, -1, -1}, {0, 1, -1}, {0, 1, 1}, {0, -1, 1}}, {0, 1, 2, 0, 2, 3});
        auto capsule = GameObject::Create("capsule");
        capsule->transform().set_position({20, 0, 0});
        capsule->set_layer(11);
        auto c = capsule->AddComponent<CapsuleCollider>();
        c->radius = 0.5f;
        c->height = 3;
        Physics::SyncTransforms();  // the mesh and shapes were set after the colliders joined
    }
};

TEST_F(PhysicsSceneTest, FirstHitByShapeLayerMaskAndDistance) {
    struct Case {
        const char* what;
        glm::vec3 origin, direction;
        float maxDistance;
        int mask;
        const char* hitName;  // nullptr: no hit
        float distance;
        glm::vec3 normal;
    };
    const float inf = Physics::Infinity;
    const int all = Physics::AllLayers;
    const Case cases[] = {
        {"box face", {0, 0, 0}, {1, 0, 0}, inf, all, "box", 4, {-1, 0, 0}},
        {"unnormalised direction", {0, 0, 0}, {7, 0, 0}, inf, all, "box", 4, {-1, 0, 0}},
        {"box masked off: sphere next", {0, 0, 0}, {1, 0, 0}, inf, all & ~(1 << 8), "sphere", 9, {-1, 0, 0}},
        {"only the mesh layer", {0, 0.5f, -0.25f}, {1, 0, 0}, inf, 1 << 10, "quad", 15, {-1, 0, 0}},
        {"only the capsule layer", {0, 0, 0}, {1, 0, 0}, inf, 1 << 11, "capsule", 19.5f, {-1, 0, 0}},
        {"capsule cap from above", {20, 10, 0}, {0, -1, 0}, inf, all, "capsule", 8.5f, {0, 1, 0}},
        {"sphere from above", {10, 5, 0}, {0, -1, 0}, inf, all, "sphere", 4, {0, 1, 0}},
        {"mesh from behind (both faces)", {30, 0.5f, 0.5f}, {-1, 0, 0}, inf, 1 << 10, "quad", 15, {1, 0, 0}},
        {"short of the box", {0, 0, 0}, {1, 0, 0}, 3.9f, all, nullptr, 0, {}},
        {"just reaching the box", {0, 0, 0}, {1, 0, 0}, 4.1f, all, "box", 4, {-1, 0, 0}},
        {"beside everything", {0, 5, 0}, {1, 0, 0}, inf, all, nullptr, 0, {}},
        {"away from everything", {0, 0, 0}, {-1, 0, 0}, inf, all, nullptr, 0, {}},
        {"no layers", {0, 0, 0}, {1, 0, 0}, inf, 0, nullptr, 0, {}},
        {"zero direction", {0, 0, 0}, {0, 0, 0}, inf, all, nullptr, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RaycastHit hit;
        hit.point = {9, 9, 9};
        const bool found = Physics::Raycast(c.origin, c.direction, hit, c.maxDistance, c.mask);
        ASSERT_EQ(found, c.hitName != nullptr);
        if (!found) continue;
        ASSERT_NE(hit.collider(), nullptr);
        EXPECT_EQ(hit.collider()->name(), c.hitName);
        EXPECT_NEAR(hit.distance, c.distance, 1e-3);
        const glm::vec3 expectPoint = c.origin + glm::normalize(c.direction) * c.distance;
        EXPECT_NEAR(glm::distance(hit.point, expectPoint), 0, 1e-3);
        EXPECT_NEAR(glm::distance(hit.normal, c.normal), 0, 1e-3);
    }
}

TEST_F(PhysicsSceneTest, DefaultLayersSkipIgnoreRaycast) {
    GameObject::Find("box")->set_layer(2);
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {1, 0, 0}, hit));
    EXPECT_EQ(hit.collider()->name(), "sphere");
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {1, 0, 0}, hit, Physics::Infinity, Physics::AllLayers));
    EXPECT_EQ(hit.collider()->name(), "box");
}

TEST_F(PhysicsSceneTest, AllHitsGoIntoTheCallersBufferNearestFirst) {
    // Off the quad's diagonal, so that it counts once.
    const glm::vec3 o(0, 0.25f, 0.1f);
    std::array<RaycastHit, 8> buffer;
    int n = Physics::RaycastNonAlloc(o, {1, 0, 0}, buffer, Physics::Infinity, Physics::AllLayers);
    ASSERT_EQ(n, 4);
    const char* order[] = {"box", "sphere", "quad", "capsule"};
    for (int i = 0; i < n; ++i) EXPECT_EQ(buffer[static_cast<std::size_t>(i)].collider()->name(), order[i]);

    // A buffer smaller than the hits keeps the nearest ones.
    std::array<RaycastHit, 2> small;
    n = Physics::RaycastNonAlloc(o, {1, 0, 0}, small, Physics::Infinity, Physics::AllLayers);
    ASSERT_EQ(n, 2);
    EXPECT_EQ(small[0].collider()->name(), "box");
    EXPECT_EQ(small[1].collider()->name(), "sphere");

    // Distance and mask limit the list; an empty buffer counts nothing.
    EXPECT_EQ(Physics::RaycastNonAlloc(o, {1, 0, 0}, buffer, 12, Physics::AllLayers), 2);
    EXPECT_EQ(Physics::RaycastNonAlloc(o, {1, 0, 0}, buffer, Physics::Infinity, (1 << 9) | (1 << 11)), 2);
    EXPECT_EQ(buffer[0].collider()->name(), "sphere");
    EXPECT_EQ(Physics::RaycastNonAlloc({0, 0, 0}, {1, 0, 0}, std::span<RaycastHit>(), Physics::Infinity, -1), 0);
}

TEST_F(PhysicsSceneTest, CollidersFollowMovedTransformsEachFrameAndOnlyThose) {
    auto box = GameObject::Find("box");
    box->transform().set_position({5, 10, 0});
    RaycastHit hit;
    // Not yet synced: the query still sees the old place until the next frame.
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {1, 0, 0}, hit, Physics::Infinity, 1 << 8));
    StepFrames(1);
    EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {1, 0, 0}, hit, Physics::Infinity, 1 << 8));
    ASSERT_TRUE(Physics::Raycast({0, 10, 0}, {1, 0, 0}, hit, Physics::Infinity, 1 << 8));
    EXPECT_NEAR(hit.distance, 4, 1e-3);

    // Only moved (or reshaped) colliders are touched; a parent's move moves its children's colliders.
    EXPECT_EQ(PhysicsScene::Get().SyncTransforms(), 0);
    auto parent = GameObject::Create("parent");
    GameObject::Find("sphere")->transform().SetParent(&parent->transform());
    PhysicsScene::Get().SyncTransforms();
    parent->transform().set_position({0, 0, 3});
    EXPECT_EQ(PhysicsScene::Get().SyncTransforms(), 1);
    ASSERT_TRUE(Physics::Raycast({10, 5, 3}, {0, -1, 0}, hit, Physics::Infinity, 1 << 9));
    box->GetComponent<BoxCollider>()->size = {4, 4, 4};
    EXPECT_EQ(PhysicsScene::Get().SyncTransforms(), 1);
    ASSERT_TRUE(Physics::Raycast({0, 10, 0}, {1, 0, 0}, hit, Physics::Infinity, 1 << 8));
    EXPECT_NEAR(hit.distance, 3, 1e-3);

    // Scale applies to the shape.
    box->transform().set_localScale({2, 1, 1});
    StepFrames(1);
    ASSERT_TRUE(Physics::Raycast({0, 10, 0}, {1, 0, 0}, hit, Physics::Infinity, 1 << 8));
    EXPECT_NEAR(hit.distance, 1, 1e-3);
}

TEST_F(PhysicsSceneTest, DisabledInactiveAndDestroyedCollidersAreNotHit) {
    auto box = GameObject::Find("box");
    RaycastHit kept;
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {1, 0, 0}, kept, Physics::Infinity, 1 << 8));
    box->GetComponent<BoxCollider>()->set_enabled(false);
    RaycastHit hit;
    EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {1, 0, 0}, hit, Physics::Infinity, 1 << 8));
    box->GetComponent<BoxCollider>()->set_enabled(true);
    EXPECT_TRUE(Physics::Raycast({0, 0, 0}, {1, 0, 0}, hit, Physics::Infinity, 1 << 8));
    box->SetActive(false);
    EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {1, 0, 0}, hit, Physics::Infinity, 1 << 8));
    box->SetActive(true);
    Destroy(box);
    StepFrames(1);
    box.reset();
    EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {1, 0, 0}, hit, Physics::Infinity, 1 << 8));
    // A hit kept from before never keeps the object alive and reports no collider now.
    EXPECT_EQ(kept.transform(), nullptr);
}

TEST_F(PhysicsSceneTest, BadMeshesAreRefused) {
    auto go = GameObject::Create("bad");
    auto mesh = go->AddComponent<MeshCollider>();
    EXPECT_THROW(mesh->SetMesh({{0, 0, 0}}, {0, 0}), std::invalid_argument);
    EXPECT_THROW(mesh->SetMesh({{0, 0, 0}}, {0, 0, 1}), std::out_of_range);
    RaycastHit hit;
    EXPECT_FALSE(Physics::Raycast({0, 0, -5}, {0, 0, 1}, hit, Physics::Infinity, 1 << 0));  // empty mesh
}

}  // namespace
}  // namespace kz9::engine
