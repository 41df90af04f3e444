/*
 * Reports to listeners when spheres enter or leave one camera's view. Groups register themselves
 * in a shared list on construction and leave it in Dispose. Evaluate compares the counted spheres
 * with their stored flags and calls onStateChanged where the two differ.
 */
#include "engine/graphics/VisibilityGroup.h"

#include <algorithm>

#include "engine/graphics/Camera.h"

namespace kz9::engine {

namespace {
std::vector<VisibilityGroup*>& Groups() {
    static std::vector<VisibilityGroup*> v;
    return v;
}
}  // namespace

VisibilityGroup::VisibilityGroup() { Groups().push_back(this); }
VisibilityGroup::~VisibilityGroup() { Dispose(); }

void VisibilityGroup::Dispose() {
    if (disposed_) return;
    disposed_ = true;
    auto& v = Groups();
    v.erase(std::remove(v.begin(), v.end(), this), v.end());
    onStateChanged = nullptr;
}

std::vector<VisibilityGroup*> VisibilityGroup::Active() { return Groups(); }

void VisibilityGroup::SetBoundingSpheres(std::vector<BoundingSphere> spheres) {
    spheres_ = std::move(spheres);
    visible_.assign(spheres_.size(), 0);
    count_ = static_cast<int>(spheres_.size());
}

void VisibilityGroup::SetBoundingSphereCount(int n) {
    count_ = std::clamp(n, 0, static_cast<int>(spheres_.size()));
}

bool VisibilityGroup::IsVisible(int index) const {
    return index >= 0 && index < count_ && visible_[static_cast<std::size_t>(index)];
}

void VisibilityGroup::Evaluate(const Camera& camera, const Frustum& frustum) {
    // An expired camera locks to null, which matches no reference, so the group then stays quiet.
    if (disposed_ || camera_.lock().get() != &camera) return;
    for (int i = 0; i < count_ && !disposed_; ++i) {
        const auto& s = spheres_[static_cast<std::size_t>(i)];
        const bool now = TestSphere(frustum, s.position, s.radius);
        const bool was = visible_[static_cast<std::size_t>(i)] != 0;
        if (now == was) continue;
        // Stored before the callback runs, so IsVisible already gives the new answer inside it.
        visible_[static_cast<std::size_t>(i)] = now;
        if (onStateChanged) {
            auto callback = onStateChanged;  // the callback may dispose the group
            callback({i, now, was});
        }
    }
}

}  // namespace kz9::engine
