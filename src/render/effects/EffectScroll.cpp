#include "render/effects/EffectScroll.h"

#include <cmath>

#include "engine/core/Transform.h"
#include "render/effects/EffectTime.h"

namespace kz9 {

void EffectScroll::Awake() {
    passLength = 0;
    Collect();
    const int n = static_cast<int>(trans.size());
    for (int k = 0; k < n; ++k) {
        v3 = {0, 0, Interval * static_cast<float>(Front ? k : n - 1 - k)};
        trans[k]->set_localPosition(v3);
    }
}

void EffectScroll::Collect() { trans = transform().children(); }

void EffectScroll::OnTransformChildrenChanged() { Collect(); }

void EffectScroll::Update() {
    // The engine has no moment for a changed child list: compare it before touching any child.
    if (trans != transform().children()) OnTransformChildrenChanged();
    const float step = Speed * effects::FrameDelta();
    passLength += Front ? -step : step;
    const int n = static_cast<int>(trans.size());
    if (n == 0) return;
    const float loop = Interval * static_cast<float>(n);
    for (int k = 0; k < n; ++k) {
        float z = passLength;
        if (k > 0) z += Interval * static_cast<float>(Front ? k : n - k);
        float w = z + PassCheck;
        if (!(loop > 0)) {
            // No loop to wrap into (an interval of 0): every child sits at the loop's start.
            w = 0;
        } else if (w <= 0) {
            w += loop * std::ceil(std::fabs(w) / loop);
        } else if (w >= loop) {
            w -= loop * std::floor(w / loop);
        }
        v3 = {0, 0, w - PassCheck};
        trans[k]->set_localPosition(v3);
        if (k == 0) passLength = v3.z;
    }
}

}  // namespace kz9
