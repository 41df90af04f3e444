/*
 * Exercises transforms from Euler conversion up to whole hierarchies: world and local poses,
 * reparenting, root and sibling order, path lookup and turning towards a target. Tests that need
 * objects build them afresh, set values on one side (local or world, parent or child) and read the
 * other side back, so the parent chain has to carry the change. Vectors are compared within a
 * tolerance and rotations without regard to sign, because results pass through float matrices and
 * quaternions.
 */
#include <gtest/gtest.h>

#include <glm/gtc/epsilon.hpp>
#include <glm/gtx/string_cast.hpp>

#include "support/EngineTest.h"

namespace kz9::test {
namespace {
using namespace kz9::engine;

::testing::AssertionResult Near(const glm::vec3& a, const glm::vec3& b, float eps = 1e-4f) {
    // The tolerance applies to each component separately, so one bad axis is enough to fail.
    if (glm::all(glm::epsilonEqual(a, b, eps))) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << glm::to_string(a) << " vs " << glm::to_string(b);
}

// Same rotation, either sign of the quaternion.
::testing::AssertionResult SameRotation(const glm::quat& a, const glm::quat& b) {
    // For unit quaternions the dot product is the cosine of half the angle between them. A limit
    // of 1 - 1e-5 lets through a difference of about half a degree.
    if (std::abs(glm::dot(a, b)) > 1 - 1e-5f) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << glm::to_string(a) << " vs " << glm::to_string(b);
}

class Transforms : public EngineTest {};

// The engine's Euler order applies Z, then X, then Y (in the fixed frame).
struct EulerCase {
    glm::vec3 euler;
    glm::vec3 in, out;
};

TEST_F(Transforms, EulerAnglesApplyZThenXThenY) {
    // Cases with one turn fix the direction of each axis; those with two or three fix the order.
    // For {90, 90, 90}, Z takes x to y, X takes y to z and Y takes z back to x.
    const EulerCase cases[] = {
        {{0, 0, 90}, {1, 0, 0}, {0, 1, 0}},
        {{90, 0, 0}, {0, 1, 0}, {0, 0, 1}},
        {{0, 90, 0}, {0, 0, 1}, {1, 0, 0}},
        // Z first takes x to y, then X takes y to z; Y then takes z to x.
        {{90, 0, 90}, {1, 0, 0}, {0, 0, 1}},
        {{90, 90, 90}, {1, 0, 0}, {1, 0, 0}},
        {{0, 90, 90}, {1, 0, 0}, {0, 1, 0}},
        {{90, 90, 0}, {0, 1, 0}, {1, 0, 0}},
    };
    for (auto& c : cases) {
        glm::quat q = QuatFromEuler(c.euler);
        EXPECT_TRUE(Near(q * c.in, c.out)) << glm::to_string(c.euler);
    }
}

TEST_F(Transforms, EulerRoundTripsWithinRange) {
    // With X at 270 the Y and Z turns share an axis, so many angle triples give the same rotation.
    // The loop therefore compares rotations, not the angles themselves.
    const glm::vec3 angles[] = {{10, 20, 30}, {350, 5, 270}, {45, 180, 90}, {80, 300, 10}, {0, 0, 0}, {270, 30, 0}};
    for (auto& a : angles) {
        glm::vec3 back = EulerFromQuat(QuatFromEuler(a));
        EXPECT_TRUE(SameRotation(QuatFromEuler(back), QuatFromEuler(a))) << glm::to_string(a);
        for (int i = 0; i < 3; ++i) {
            // Returned angles lie in the half-open range from 0 to 360, so a full turn has to come
            // back as 0.
            EXPECT_GE(back[i], 0.f);
            EXPECT_LT(back[i], 360.f);
        }
    }
    // Away from that special case the angles themselves must return, with negative input wrapped:
    // -10 becomes 350.
    EXPECT_TRUE(Near(EulerFromQuat(QuatFromEuler({10, 20, 30})), {10, 20, 30}));
    EXPECT_TRUE(Near(EulerFromQuat(QuatFromEuler({-10, 0, 0})), {350, 0, 0}));
}

TEST_F(Transforms, WorldAndLocalPosesRoundTrip) {
    auto parent = GameObject::Create("p");
    auto child = GameObject::Create("c", parent);
    Transform& p = parent->transform();
    Transform& c = child->transform();
    p.set_localPosition({10, 0, 0});
    p.set_localEulerAngles({0, 90, 0});
    p.set_localScale({2, 2, 2});
    c.set_localPosition({0, 0, 1});
    // Child's +Z, turned 90 degrees about Y, points along +X; scaled by 2 and moved by 10.
    EXPECT_TRUE(Near(c.position(), {12, 0, 0}));
    EXPECT_TRUE(Near(c.forward(), {1, 0, 0}));
    EXPECT_TRUE(Near(c.lossyScale(), {2, 2, 2}));

    // Taking off the parent's position leaves (0, 4, 0), the turn about Y does not touch it, and
    // halving for the scale gives a local (0, 2, 0).
    c.set_position({10, 4, 0});
    EXPECT_TRUE(Near(c.localPosition(), {0, 2, 0}));
    EXPECT_TRUE(Near(c.position(), {10, 4, 0}));
    c.set_rotation(QuatFromEuler({0, 0, 90}));
    EXPECT_TRUE(SameRotation(c.rotation(), QuatFromEuler({0, 0, 90})));
    EXPECT_TRUE(SameRotation(p.rotation() * c.localRotation(), c.rotation()));

    glm::vec3 pt{1, 2, 3};
    EXPECT_TRUE(Near(c.InverseTransformPoint(c.TransformPoint(pt)), pt));
    glm::mat4 id = c.localToWorldMatrix() * c.worldToLocalMatrix();
    // Compares the upper three values of each matrix column with the identity; the fourth column
    // holds the translation.
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(Near(glm::vec3(id[i]), glm::vec3(glm::mat4(1.f)[i])));

    // Moving the parent moves the child; the child's cached matrix must follow.
    auto before = c.version();
    p.set_localPosition({0, 0, 0});
    EXPECT_NE(c.version(), before);
    // The local (0, 2, 0) is kept and doubled by the parent's scale, now without the offset of 10.
    EXPECT_TRUE(Near(c.position(), {0, 4, 0}));
}

TEST_F(Transforms, LossyScaleFollowsRotatedNonUniformParents) {
    auto parent = GameObject::Create("p");
    auto child = GameObject::Create("c", parent);
    parent->transform().set_localScale({2, 1, 1});
    child->transform().set_localScale({1, 3, 1});
    EXPECT_TRUE(Near(child->transform().lossyScale(), {2, 3, 1}));
    // Child turned 90 degrees about Z: its x runs along the parent's y.
    child->transform().set_localEulerAngles({0, 0, 90});
    // The child's y, scaled by 3, now runs along the parent's x, scaled by 2, which gives 6.
    // Multiplying the scales axis by axis would wrongly give (2, 3, 1) again.
    EXPECT_TRUE(Near(child->transform().lossyScale(), {1, 6, 1}));
}

TEST_F(Transforms, ReparentingKeepsTheWorldPoseUnlessAskedNot) {
    auto a = GameObject::Create("a");
    auto b = GameObject::Create("b");
    auto c = GameObject::Create("c");
    a->transform().set_position({5, 0, 0});
    a->transform().set_localScale({2, 2, 2});
    a->transform().set_eulerAngles({0, 0, 45});
    c->transform().set_position({1, 1, 1});
    // Keeping the world pose means new local values: the scale must drop to 0.5 under a parent
    // scaled by 2, and the local rotation must undo the parent's 45 degrees.
    c->transform().SetParent(&a->transform());
    EXPECT_TRUE(Near(c->transform().position(), {1, 1, 1}));
    EXPECT_TRUE(Near(c->transform().lossyScale(), {1, 1, 1}));
    EXPECT_TRUE(SameRotation(c->transform().rotation(), glm::quat(1, 0, 0, 0)));
    // Only a and b are left as roots, since c now has a parent.
    EXPECT_EQ(world().roots().size(), 2u);
    // With false the local values stay and the world pose may jump. As b was never moved, world
    // and local positions then agree.
    c->transform().SetParent(&b->transform(), false);
    EXPECT_TRUE(Near(c->transform().position(), c->transform().localPosition()));
    EXPECT_EQ(a->transform().childCount(), 0);
    // By now c is a child of b, so this would make b its own ancestor.
    EXPECT_THROW(b->transform().SetParent(&c->transform()), std::invalid_argument) << "no loops";
}

// The root list keeps creation order through removals, reparenting and sibling moves, and each
// root's sibling index is its place in that list.
TEST_F(Transforms, RootsKeepTheirOrderAndSiblingIndexesThroughRemovals) {
    std::vector<std::shared_ptr<GameObject>> r;
    for (const char* n : {"a", "b", "c", "d", "e"}) r.push_back(GameObject::Create(n));
    auto names = [&] {
        std::string out;
        for (auto& g : world().roots()) out += g->name();
        return out;
    };
    // Starting from abcde, destroying b and putting d under a leaves ace, so e moves up to index
    // 2.
    DestroyImmediate(r[1]);
    r[3]->transform().SetParent(&r[0]->transform());
    EXPECT_EQ(names(), "ace");
    EXPECT_EQ(r[4]->transform().GetSiblingIndex(), 2);
    // An object that becomes a root again joins at the end of the list and does not return to its
    // old place.
    r[3]->transform().SetParent(nullptr);
    EXPECT_EQ(names(), "aced");
    r[3]->transform().SetAsFirstSibling();
    EXPECT_EQ(names(), "dace");
    EXPECT_EQ(r[2]->transform().GetSiblingIndex(), 2);
    DestroyImmediate(r[0]);
    auto f = GameObject::Create("f");
    EXPECT_EQ(names(), "dcef");
    EXPECT_EQ(f->transform().GetSiblingIndex(), 3);
    EXPECT_EQ(world().FindRoot("e"), r[4]);
    EXPECT_EQ(world().FindRoot("a"), nullptr);
}

TEST_F(Transforms, FindWalksSlashSeparatedPaths) {
    auto root = GameObject::Create("root");
    auto ui = GameObject::Create("UI", root);
    auto panel = GameObject::Create("Panel", ui);
    auto button = GameObject::Create("Button", panel);
    // This one has no Button below it and sits directly under root, so a lookup by name alone
    // could pick the wrong Panel.
    GameObject::Create("Panel", root);  // same name elsewhere
    panel->SetActive(false);
    Transform& r = root->transform();
    struct Case {
        const char* path;
        Transform* expected;
    } cases[] = {
        {"UI", &ui->transform()},
        {"UI/Panel/Button", &button->transform()},  // inactive ones too
        {"UI/Button", nullptr},
        {"UI//Panel", nullptr},
        {"Nothing", nullptr},
        {"UI/Panel/Button/", &button->transform()},
    };
    // A path has to name each level in turn. An empty part in the middle finds nothing, while a
    // single trailing slash is accepted.
    for (auto& c : cases) EXPECT_EQ(r.Find(c.path), c.expected) << c.path;
    EXPECT_EQ(button->transform().root(), &r);
    EXPECT_TRUE(button->transform().IsChildOf(r));
    EXPECT_FALSE(r.IsChildOf(button->transform()));
}

TEST_F(Transforms, SiblingOrder) {
    auto p = GameObject::Create("p");
    auto a = GameObject::Create("a", p);
    auto b = GameObject::Create("b", p);
    auto c = GameObject::Create("c", p);
    // The order goes from abc to cab, and then to cba once a is moved last.
    c->transform().SetAsFirstSibling();
    a->transform().SetAsLastSibling();
    EXPECT_EQ(&p->transform().GetChild(0), &c->transform());
    EXPECT_EQ(&p->transform().GetChild(1), &b->transform());
    EXPECT_EQ(a->transform().GetSiblingIndex(), 2);
    // Three children have indexes 0 to 2, so the child count itself is already out of range.
    EXPECT_THROW(p->transform().GetChild(3), std::out_of_range);
}

TEST_F(Transforms, TranslateRotateAndLookAt) {
    auto go = GameObject::Create("o");
    Transform& t = go->transform();
    t.set_eulerAngles({0, 90, 0});
    t.Translate({0, 0, 1});  // own forward is world +X
    EXPECT_TRUE(Near(t.position(), {1, 0, 0}));
    t.Translate({0, 0, 1}, false);
    EXPECT_TRUE(Near(t.position(), {1, 0, 1}));
    t.Rotate({0, 90, 0});
    EXPECT_TRUE(Near(t.forward(), {0, 0, -1}));
    t.LookAt({1, 0, 5});
    EXPECT_TRUE(Near(t.forward(), {0, 0, 1}));
    EXPECT_TRUE(Near(t.up(), {0, 1, 0}));
    // The direction is parallel to the usual up vector here, which leaves the roll open, so only
    // the forward axis is checked.
    t.LookAt({1, 10, 1});  // straight up: still a valid rotation
    EXPECT_TRUE(Near(t.forward(), {0, 1, 0}));
}

}  // namespace
}  // namespace kz9::test
