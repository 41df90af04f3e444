/*
 * Fits a root overlay canvas to the device's screen and answers which canvas is the root and which
 * sorting order applies. Waking, enabling, a new scale factor and each root LateUpdate lead to
 * SyncToScreen. LateUpdate does this before the pending layout and mesh work, so that work sees
 * the current size.
 */
#include "engine/gui/Canvas.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/device/Device.h"
#include "engine/gui/CanvasUpdateRegistry.h"
#include "engine/gui/RectTransform.h"

namespace kz9::engine {

void Canvas::Awake() { SyncToScreen(); }
void Canvas::OnEnable() { SyncToScreen(); }

void Canvas::LateUpdate() {
    if (!isRootCanvas()) return;
    SyncToScreen();
    ForceUpdateCanvases();
}

void Canvas::set_scaleFactor(float f) {
    // Written as a negation so that NaN is refused too; SyncToScreen divides by this factor.
    if (!(f > 0)) return;
    scaleFactor_ = f;
    SyncToScreen();
}

bool Canvas::isRootCanvas() const {
    for (const Transform* t = transform().parent(); t; t = t->parent())
        if (t->gameObject().GetComponent<Canvas>()) return false;
    return true;
}

std::shared_ptr<Canvas> Canvas::rootCanvas() const {
    std::shared_ptr<Canvas> top;
    // Walks to the very top without stopping, so the last canvas found wins.
    for (const Transform* t = &transform(); t; t = t->parent())
        if (auto c = t->gameObject().GetComponent<Canvas>()) top = c;
    return top;
}

int Canvas::effectiveSortingOrder() const {
    // The nearest canvas that overrides sorting or is the root decides. A nested canvas with order
    // 9 and no override under a root with order 5 gets 5.
    for (const Transform* t = &transform(); t; t = t->parent())
        if (auto c = t->gameObject().GetComponent<Canvas>())
            if (c->overrideSorting || c->isRootCanvas()) return c->sortingOrder;
    return sortingOrder;
}

void Canvas::SyncToScreen() {
    if (renderMode != RenderMode::ScreenSpaceOverlay || !isRootCanvas()) return;
    auto* rt = RectOf(gameObject());
    if (!rt) return;
    const auto& p = Device::Profile();
    const float w = static_cast<float>(p.screenWidth), h = static_cast<float>(p.screenHeight);
    // A 1080 by 1920 screen at factor 2 gives size 540 by 960, position (540, 960) and scale 2.
    // Each setter below runs only on a difference, so an unchanged canvas is not written to every
    // frame.
    const glm::vec2 size{w / scaleFactor_, h / scaleFactor_};
    if (rt->anchorMin() != glm::vec2(0) || rt->anchorMax() != glm::vec2(0)) {
        rt->set_anchorMin({0, 0});
        rt->set_anchorMax({0, 0});
    }
    if (rt->pivot() != glm::vec2(0.5f)) rt->set_pivot({0.5f, 0.5f});
    if (rt->sizeDelta() != size) rt->set_sizeDelta(size);
    const glm::vec3 pos{w * 0.5f, h * 0.5f, 0};
    if (rt->localPosition() != pos) rt->set_localPosition(pos);
    const glm::vec3 scale{scaleFactor_, scaleFactor_, scaleFactor_};
    if (rt->localScale() != scale) rt->set_localScale(scale);
}

void Canvas::ForceUpdateCanvases() { CanvasUpdateRegistry::PerformUpdate(); }

}  // namespace kz9::engine
