// Camera point conversions: viewport and screen points of known world points for perspective and
// orthographic cameras on the device profile's screen, and the way back to the world.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/graphics/Camera.h"
#include "support/EngineTest.h"

namespace kz9::engine {
namespace {

class CameraPointsTest : public test::EngineTest {};

TEST_F(CameraPointsTest, KnownPointsMapToViewportAndScreen) {
    auto go = GameObject::Create("cam");
    auto cam = go->AddComponent<Camera>();
    const float w = static_cast<float>(cam->pixelWidth()), h = static_cast<float>(cam->pixelHeight());
    ASSERT_GT(w, 0);
    ASSERT_NE(w, h);  // a non-square screen, so that a swapped aspect shows
    const float aspect = w / h;
    const float halfH = 10 * std::tan(glm::radians(30.f));  // half height of the view at depth 10
    struct Case {
        const char* what;
        bool ortho;
        glm::vec3 world, viewport;
    };
    const Case cases[] = {
        {"centre", false, {0, 0, 10}, {0.5f, 0.5f, 10}},
        {"top edge", false, {0, halfH, 10}, {0.5f, 1, 10}},
        {"right edge", false, {halfH * aspect, 0, 10}, {1, 0.5f, 10}},
        {"bottom left", false, {-halfH * aspect, -halfH, 10}, {0, 0, 10}},
        {"behind: negative depth", false, {0, 0, -4}, {0.5f, 0.5f, -4}},
        {"ortho top", true, {0, 5, 3}, {0.5f, 1, 3}},
        {"ortho right", true, {5 * aspect, 0, 7}, {1, 0.5f, 7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        cam->orthographic = c.ortho;
        const glm::vec3 v = cam->WorldToViewportPoint(c.world);
        EXPECT_NEAR(glm::distance(v, c.viewport), 0, 1e-4) << v.x << "," << v.y << "," << v.z;
        const glm::vec3 s = cam->WorldToScreenPoint(c.world);
        EXPECT_NEAR(glm::distance(s, glm::vec3(c.viewport.x * w, c.viewport.y * h, c.viewport.z)), 0, 1e-2);
        if (c.viewport.z > 0) {
            EXPECT_NEAR(glm::distance(cam->ViewportToWorldPoint(c.viewport), c.world), 0, 1e-3);
        }
    }
}

TEST_F(CameraPointsTest, MovedAndTurnedCameraRoundTrips) {
    auto go = GameObject::Create("cam");
    go->transform().set_position({3, 4, -5});
    go->transform().set_eulerAngles({20, -35, 0});
    auto cam = go->AddComponent<Camera>();
    cam->orthographic = false;
    // A point straight ahead lands in the middle at its distance.
    const glm::vec3 ahead = go->transform().TransformPoint({0, 0, 8});
    EXPECT_NEAR(glm::distance(cam->WorldToViewportPoint(ahead), glm::vec3(0.5f, 0.5f, 8)), 0, 1e-4);
    for (const glm::vec3 v : {glm::vec3(0.1f, 0.9f, 2), glm::vec3(0.7f, 0.3f, 50), glm::vec3(0.5f, 0.5f, 0.5f)}) {
        const glm::vec3 back = cam->WorldToViewportPoint(cam->ViewportToWorldPoint(v));
        EXPECT_NEAR(glm::distance(back, v), 0, 1e-3) << v.x << "," << v.y << "," << v.z;
    }
}

// The conversions keep tan(fov / 2) between calls: a field of view set from a script afterwards
// must show at once, both ways.
TEST_F(CameraPointsTest, ChangedFieldOfViewTakesEffect) {
    auto go = GameObject::Create("cam");
    auto cam = go->AddComponent<Camera>();
    cam->orthographic = false;
    for (const float fov : {60.f, 90.f, 30.f, 60.f}) {
        SCOPED_TRACE(fov);
        cam->fieldOfView = fov;
        const float halfH = 10 * std::tan(glm::radians(fov * 0.5f));
        EXPECT_NEAR(cam->WorldToViewportPoint({0, halfH, 10}).y, 1.f, 1e-4);
        EXPECT_NEAR(cam->ViewportToWorldPoint({0.5f, 1, 10}).y, halfH, 1e-3);
    }
}

}  // namespace
}  // namespace kz9::engine
