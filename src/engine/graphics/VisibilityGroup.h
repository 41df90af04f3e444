#pragma once
// A visibility group: bounding spheres tested against one camera's view once per rendered frame,
// reporting each sphere whose visibility changed. Spheres start invisible, so the first frame in
// view reports them. The owner holds the group; Dispose (or destruction) stops the reports.
#include <functional>
#include <memory>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/graphics/Bounds.h"

namespace kz9::engine {

class Camera;
struct BoundingSphere {
    glm::vec3 position{0};
    float radius = 0;
};
struct VisibilityChange {
    int index = 0;
    bool isVisible = false;
    bool wasVisible = false;
};

class VisibilityGroup {
public:
    VisibilityGroup();
    ~VisibilityGroup();
    VisibilityGroup(const VisibilityGroup&) = delete;
    VisibilityGroup& operator=(const VisibilityGroup&) = delete;

    void set_targetCamera(const std::shared_ptr<Camera>& camera) { camera_ = camera; }
    std::shared_ptr<Camera> targetCamera() const { return camera_.lock(); }
    void SetBoundingSpheres(std::vector<BoundingSphere> spheres);
    // Only the first n spheres take part (clamped to the spheres set).
    void SetBoundingSphereCount(int n);
    bool IsVisible(int index) const;
    std::function<void(const VisibilityChange&)> onStateChanged;
    void Dispose();
    bool disposed() const { return disposed_; }

    // Tests the spheres against `camera`'s frustum when it is this group's camera (the render step
    // calls it for every camera it draws).
    void Evaluate(const Camera& camera, const Frustum& frustum);
    static std::vector<VisibilityGroup*> Active();

private:
    std::weak_ptr<Camera> camera_;
    std::vector<BoundingSphere> spheres_;
    std::vector<char> visible_;
    int count_ = 0;
    bool disposed_ = false;
};

}  // namespace kz9::engine
