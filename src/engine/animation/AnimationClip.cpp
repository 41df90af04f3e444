/*
 * Samples keyed curves and maps a node's running time onto clip time. Evaluate searches by
 * bisection, so it relies on the key order that Normalize sets up; run Normalize after editing
 * keys or events.
 */
#include "engine/animation/AnimationClip.h"

#include <algorithm>
#include <cmath>

namespace kz9::engine {

float ClipCurve::Evaluate(double time) const {
    if (keys.empty()) return 0;
    if (time <= keys.front().time) return keys.front().value;
    if (time >= keys.back().time) return keys.back().value;
    auto hi = std::upper_bound(keys.begin(), keys.end(), time,
                               [](double t, const ClipKey& k) { return t < k.time; });
    // The flat ends returned above, so hi is past the first key and hi - 1 exists. Keys (0, 10)
    // and (2, 20) at time 0.5 give f = 0.25 and the value 12.5.
    auto lo = hi - 1;
    double span = hi->time - lo->time;
    if (span <= 0) return hi->value;
    float f = static_cast<float>((time - lo->time) / span);
    return lo->value + (hi->value - lo->value) * f;
}

double AnimationClip::ClipTime(double localTime) const {
    if (length <= 0) return 0;
    if (wrapMode == WrapMode::Loop) {
        // fmod keeps the sign of its first argument: with length 2, -0.5 stays -0.5 and is shifted
        // to 1.5.
        double t = std::fmod(localTime, length);
        return t < 0 ? t + length : t;
    }
    return std::clamp(localTime, 0.0, length);
}

void AnimationClip::Normalize() {
    for (auto& c : curves) {
        std::stable_sort(c.keys.begin(), c.keys.end(),
                         [](const ClipKey& a, const ClipKey& b) { return a.time < b.time; });
        // The length only grows here; removing late keys does not shorten the clip.
        if (!c.keys.empty()) length = std::max(length, c.keys.back().time);
    }
    std::stable_sort(events.begin(), events.end(),
                     [](const AnimationEvent& a, const AnimationEvent& b) { return a.time < b.time; });
    if (!events.empty()) length = std::max(length, events.back().time);
}

}  // namespace kz9::engine
