/*
 * Computes a scale from the device's screen size and hands it to a root canvas; nested canvases
 * are left alone.
 */
#include "engine/gui/CanvasScaler.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/device/Device.h"
#include "engine/gui/Canvas.h"

namespace kz9::engine {

float CanvasScaler::ComputeScale(float w, float h) const {
    if (uiScaleMode == ScaleMode::ConstantPixelSize) return scaleFactor;
    if (referenceResolution.x <= 0 || referenceResolution.y <= 0 || w <= 0 || h <= 0) return 1.f;
    float logW = std::log2(w / referenceResolution.x);
    float logH = std::log2(h / referenceResolution.y);
    float m = std::fmin(std::fmax(matchWidthOrHeight, 0.f), 1.f);
    // Blending logarithms makes doubling and halving cancel out: ratios 2 and 0.5 at a match of
    // 0.5 give 1, where a plain average gives 1.25.
    return std::exp2(logW + (logH - logW) * m);
}

void CanvasScaler::Apply() {
    auto canvas = gameObject().GetComponent<Canvas>();
    if (!canvas || !canvas->isRootCanvas()) return;
    const auto& p = Device::Profile();
    float s = ComputeScale(static_cast<float>(p.screenWidth), static_cast<float>(p.screenHeight));
    if (s != canvas->scaleFactor()) canvas->set_scaleFactor(s);
}

}  // namespace kz9::engine
