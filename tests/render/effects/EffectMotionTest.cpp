// The effect components that reveal, move and spin effect parts, stepped frame by frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/core/Transform.h"
#include "render/effects/EffectDelay.h"
#include "render/effects/EffectRotation.h"
#include "render/effects/EffectScroll.h"
#include "render/effects/EffectTranslate.h"
#include "render/effects/FloatingObj.h"
#include "support/EngineTest.h"

namespace kz9::test {
namespace {

using engine::GameObject;

// Steps effect components frame by frame and checks which children are shown and where objects
// stand. Parent returns an inactive object; a test adds a component, fills in its fields and then
// activates the object, since creation reads them. StepFrames then advances time by 1/60 s a
// frame, so expected values follow from a frame count. Where rounding could tip the result either
// way, the tests stop a little before or after the exact moment.
class EffectMotionTest : public EngineTest {
public:
    // An inactive root (so fields can be set before creation) with `n` children.
    std::shared_ptr<GameObject> Parent(const char* name, int n) {
        auto go = GameObject::Create(name);
        go->SetActive(false);
        for (int i = 0; i < n; ++i) GameObject::Create("child" + std::to_string(i), go);
        return go;
    }
    static int ActiveChildren(const GameObject& go) {
        int n = 0;
        // Adds each child's own active flag, so the count does not depend on whether the parent is
        // active.
        for (auto* c : go.transform().children()) n += c->gameObject().activeSelf();
        return n;
    }
};

TEST_F(EffectMotionTest, DelayRevealsChildrenOnceTheDelayHasRunOut) {
    auto go = Parent("fx", 2);
    auto delay = go->AddComponent<EffectDelay>();
    delay->DelayTime = 0.5f;
    go->SetActive(true);
    EXPECT_EQ(ActiveChildren(*go), 0) << "hidden at creation";
    StepFrames(29);  // 0.483 s
    EXPECT_EQ(ActiveChildren(*go), 0);
    EXPECT_FALSE(delay->IsDone());
    // Frame 31 is at about 0.517 s. The count goes from 29 straight to 31 because 30 frames sum to
    // the delay itself, where rounding decides.
    StepFrames(2);
    EXPECT_EQ(ActiveChildren(*go), 2);
    EXPECT_TRUE(delay->IsDone());

    delay->Restart();
    EXPECT_EQ(ActiveChildren(*go), 0);
    EXPECT_FALSE(delay->IsDone());
    StepFrames(31);
    EXPECT_EQ(ActiveChildren(*go), 2);
}

TEST_F(EffectMotionTest, DelayOfZeroShowsAtStartAndAReenableHidesUntilTheNextUpdate) {
    auto go = Parent("fx", 3);
    auto delay = go->AddComponent<EffectDelay>();
    go->SetActive(true);
    StepFrames(1);
    EXPECT_EQ(ActiveChildren(*go), 3);
    EXPECT_TRUE(delay->IsDone());

    // A disable and enable within one frame: the children are hidden by the enable itself and come
    // back in the next update.
    delay->set_enabled(false);
    delay->set_enabled(true);
    EXPECT_EQ(ActiveChildren(*go), 0) << "enable after start hides them again";
    StepFrames(1);
    EXPECT_EQ(ActiveChildren(*go), 3);
}

TEST_F(EffectMotionTest, RotationSpinsByDegreesPerSecondAboutLocalAxes) {
    auto go = Parent("spin", 0);
    // A starting turn about z separates the two readings of Speed: about the parent's y axis the
    // result would differ from the one about the object's own.
    go->transform().set_localEulerAngles({0, 0, 90});
    go->AddComponent<EffectRotation>()->Speed = {0, 45, 0};
    go->SetActive(true);
    StepFrames(60);
    // 45 degrees about the object's own (turned) y axis: its forward turns in its local frame.
    const glm::quat want = engine::QuatFromEuler({0, 0, 90}) * engine::QuatFromEuler({0, 45, 0});
    const glm::quat got = go->transform().localRotation();
    // A quaternion and its negative are the same rotation, so the absolute dot product is compared
    // with 1.
    EXPECT_NEAR(std::fabs(glm::dot(want, got)), 1.0f, 1e-4f);
}

TEST_F(EffectMotionTest, TranslateMovesAlongSpeedForItsDurationAndHidesWhenAsked) {
    auto go = Parent("move", 2);
    go->transform().set_localPosition({1, 0, 0});
    auto t = go->AddComponent<EffectTranslate>();
    t->Speed = {0, 1, 0};
    t->LastTime = 2;
    t->HideAfterDone = true;
    go->SetActive(true);
    StepFrames(60);
    // The tolerance of 0.02 allows one frame of movement, 1/60 or about 0.017.
    EXPECT_NEAR(go->transform().localPosition().y, 1.0f, 0.02f) << "halfway after one second";
    EXPECT_FALSE(t->IsDone());
    // That makes 122 frames, just past the two seconds, so the end is certainly reached.
    StepFrames(62);
    EXPECT_TRUE(t->IsDone());
    // Exactly speed times duration, 1 * 2: the time past the end must not carry the object
    // further.
    EXPECT_FLOAT_EQ(go->transform().localPosition().y, 2.0f);
    EXPECT_FLOAT_EQ(go->transform().localPosition().x, 1.0f);
    EXPECT_EQ(ActiveChildren(*go), 0);

    t->Restart();
    // Restart puts the object back at its starting position at once, before a frame is stepped.
    EXPECT_FLOAT_EQ(go->transform().localPosition().y, 0.0f);
    EXPECT_FALSE(t->IsDone());
    StepFrames(10);
    EXPECT_EQ(ActiveChildren(*go), 0) << "children hidden at the end stay hidden after a restart";
}

TEST_F(EffectMotionTest, TranslateWithoutADurationEndsAtOnce) {
    // With a duration of 0 a progress of elapsed time over duration would be 0 / 0, and a negative
    // one would never be reached from below; both have to count as finished.
    for (float last : {0.f, -1.f}) {
        auto go = Parent("still", 1);
        auto t = go->AddComponent<EffectTranslate>();
        t->Speed = {3, 0, 0};
        t->LastTime = last;
        t->HideAfterDone = true;
        go->SetActive(true);
        StepFrames(1);
        EXPECT_TRUE(t->IsDone()) << last;
        EXPECT_EQ(ActiveChildren(*go), 0) << last;
        t->Restart();
        EXPECT_TRUE(t->IsDone()) << "a restart with time " << last << " ends at once";
        StepFrames(2);
        const glm::vec3 p = go->transform().localPosition();
        // A NaN from such a division would stay in the position, so each component is checked
        // after the restart as well.
        EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z)) << last;
    }
}

// One scroll setup: distances are in local units along z, speed is per second, and the loop length
// is interval times children.
struct ScrollCase {
    const char* name;
    float speed, interval, passCheck;
    bool front;
    int children;
};

class EffectScrollTest : public EffectMotionTest, public ::testing::WithParamInterface<ScrollCase> {};

TEST_P(EffectScrollTest, ChildrenStayInTheLoopAndKeepTheirSpacing) {
    const ScrollCase& c = GetParam();
    auto go = Parent("scroll", c.children);
    auto s = go->AddComponent<EffectScroll>();
    s->Speed = c.speed;
    s->Interval = c.interval;
    s->PassCheck = c.passCheck;
    s->Front = c.front;
    go->SetActive(true);
    // For the passCheck case this is 0.5 * 4 = 2. Children then run from -0.25 to 1.75 in z, and
    // adding passCheck shifts that to 0 to 2 for the checks below.
    const float loop = c.interval * c.children;
    std::vector<float> first;
    for (int frame = 0; frame < 400; ++frame) {
        StepFrames(1);
        std::vector<float> z;
        for (auto* t : go->transform().children()) {
            const glm::vec3 p = t->localPosition();
            ASSERT_TRUE(std::isfinite(p.z)) << c.name << " frame " << frame;
            EXPECT_EQ(p.x, 0.f);
            z.push_back(p.z + c.passCheck);
        }
        if (z.empty()) continue;
        // Copied before the sort, so the first entry belongs to the first child and can be
        // compared with it at the end.
        if (first.empty()) first = z;
        // Children wrap round at different times, so their order along z changes and neighbours
        // are known only after sorting.
        std::sort(z.begin(), z.end());
        for (float w : z) {
            EXPECT_GE(w, -1e-4f) << c.name << " frame " << frame;
            EXPECT_LE(w, loop + 1e-4f) << c.name << " frame " << frame;
        }
        // Consecutive children stay one interval apart (round the loop).
        for (std::size_t i = 1; i < z.size(); ++i) EXPECT_NEAR(z[i] - z[i - 1], c.interval, 1e-3f) << c.name;
    }
    if (c.children > 0 && c.interval > 0 && c.speed != 0) {
        // It moved: the first child is not where it started after 400 frames of a non-whole loop.
        const float moved = std::fmod(std::fabs(c.speed) * 400.f / 60.f, loop);
        if (moved > 0.05f && moved < loop - 0.05f)
            EXPECT_GT(std::fabs(go->transform().GetChild(0).localPosition().z + c.passCheck - first[0]), 0.01f);
    }
}

// The fast case moves 40 / 60, about 0.67 units a frame, so on its loop of 3 a child wraps after
// four or five frames.
INSTANTIATE_TEST_SUITE_P(Cases, EffectScrollTest, ::testing::Values(
    ScrollCase{"front", 1.3f, 1, 0, true, 3},
    ScrollCase{"back", 0.7f, 1, 0, false, 3},
    ScrollCase{"passCheck", 2.f, 0.5f, 0.25f, true, 4},
    ScrollCase{"fast", 40.f, 1, 0, true, 3}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(EffectMotionTest, ScrollWithoutChildrenOrIntervalDividesByNothing) {
    auto empty = Parent("empty", 0);
    empty->AddComponent<EffectScroll>()->Speed = 1;
    auto flat = Parent("flat", 3);
    auto s = flat->AddComponent<EffectScroll>();
    s->Speed = 1;
    // Three children with no interval make a loop of length 0, so wrapping by its length would
    // divide by zero. They all rest at minus PassCheck instead.
    s->Interval = 0;
    s->PassCheck = 0.5f;
    empty->SetActive(true);
    flat->SetActive(true);
    StepFrames(30);
    for (auto* t : flat->transform().children()) EXPECT_FLOAT_EQ(t->localPosition().z, -0.5f);
}

TEST_F(EffectMotionTest, ScrollTakesUpChildrenAddedLaterWithoutMovingTheOthersFirst) {
    auto go = Parent("scroll", 2);
    auto s = go->AddComponent<EffectScroll>();
    s->Speed = 1;
    go->SetActive(true);
    StepFrames(5);
    auto extra = GameObject::Create("late", go);
    // Placed outside the loop of 3 to show that a newcomer is brought into it within one frame.
    extra->transform().set_localPosition({0, 0, 7});
    StepFrames(1);
    // Three children now share a loop of 3.
    for (auto* t : go->transform().children()) {
        EXPECT_GE(t->localPosition().z, 0.f);
        EXPECT_LE(t->localPosition().z, 3.f);
    }
    engine::Destroy(extra);  // deferred: gone from the list at the end of the frame
    StepFrames(3);
    EXPECT_EQ(go->transform().childCount(), 2);
}

TEST_F(EffectMotionTest, FloatingObjWithFrequencyZeroTurnsOncePerSecondOnItsEllipse) {
    auto go = Parent("float", 0);
    go->transform().set_localPosition({1, 2, 3});
    auto f = go->AddComponent<FloatingObj>();
    // The z offset is large on purpose: the motion stays in x and y, so it must have no effect.
    f->offset = {0.5f, 0.25f, 9};
    f->frequency = 0;
    go->SetActive(true);
    EXPECT_EQ(f->frequency, 1.f);
    EXPECT_TRUE(f->isPlaying());
    // Read after activation, so the test does not depend on where the turn begins.
    const float start = f->phase();
    for (int i = 0; i < 60; ++i) {
        StepFrames(1);
        if (i == 0) continue;  // no physics step yet: at the origin, where Play put it
        const glm::vec3 d = go->transform().localPosition() - glm::vec3(1, 2, 3);
        EXPECT_FLOAT_EQ(d.z, 0.f);
        // On the ellipse x = 0.5 cos, y = 0.25 sin.
        EXPECT_NEAR((d.x / 0.5f) * (d.x / 0.5f) + (d.y / 0.25f) * (d.y / 0.25f), 1.0f, 1e-3f);
    }
    // A second of frames runs about fifty physics steps (the last may fall into the next frame).
    const float step = 2 * std::numbers::pi_v<float> * FloatingObj::kPhysicsStep;
    // The remainder folds the difference into -pi to pi, so a whole turn counts as 0. One physics
    // step is 2 pi / 50, about 0.126 radians, which is the allowed error.
    EXPECT_NEAR(std::remainder(f->phase() - start, 2 * std::numbers::pi_v<float>), 0.f, step + 1e-3f);
    // Fifty steps are one whole turn: back where it was.
    const glm::vec3 before = go->transform().localPosition();
    // Called directly to get exactly fifty steps, which frame stepping cannot promise.
    for (int i = 0; i < 50; ++i) f->FixedUpdate();
    EXPECT_NEAR(glm::distance(go->transform().localPosition(), before), 0.f, 1e-4f);

    f->Stop();
    EXPECT_EQ(go->transform().localPosition(), glm::vec3(1, 2, 3));
    StepFrames(10);
    EXPECT_EQ(go->transform().localPosition(), glm::vec3(1, 2, 3)) << "stopped";
    f->Play();
    // Two frames last about 0.033 s, longer than one physics step of 0.02 s, so the object has
    // moved at least once.
    StepFrames(2);
    EXPECT_NE(go->transform().localPosition(), glm::vec3(1, 2, 3));
}

}  // namespace
}  // namespace kz9::test
