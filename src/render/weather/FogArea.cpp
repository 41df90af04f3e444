/*
 * Keeps the fog cylinder's radii and heights in order and produces the line segments that outline
 * it. Guides reads the fields as they are, so it shows a well-formed cylinder only after
 * OnValidate has run on changed values.
 */
#include "render/weather/FogArea.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/constants.hpp>

#include "engine/core/Transform.h"

namespace kz9 {

void FogArea::OnValidate() {
    EndRadius = std::max(EndRadius, 0.f);
    StartRadius = std::max(StartRadius, 0.f);
    // The end value wins: StartRadius 10 with EndRadius 5 becomes 5 and 5.
    if (EndRadius < StartRadius) StartRadius = EndRadius;
    if (EndY < StartY) StartY = EndY;
}

std::vector<FogArea::GuideLine> FogArea::Guides() const {
    std::vector<GuideLine> out;
    const glm::vec3 c = transform().position();
    const glm::vec3 right = transform().right();
    const glm::vec3 up(0, 1, 0);
    auto around = [&](float degrees, float radius, float y) {
        // Rotating the right axis about world up by `degrees`.
        const float a = glm::radians(degrees), ca = std::cos(a), sa = std::sin(a);
        // Rodrigues' rotation formula. For right = (1, 0, 0), 90 degrees gives (0, 0, -1).
        const glm::vec3 r = right * ca + glm::cross(up, right) * sa + up * glm::dot(up, right) * (1 - ca);
        // StartY and EndY are world heights: the object's own y is left out.
        return glm::vec3(c.x, y, c.z) + r * radius;
    };
    const engine::Color grey(0.5f, 0.5f, 0.5f, 1.f);
    for (int step = 0; step < 18; ++step) {
        // The last step runs from 340 to 360 degrees and closes the ring. Three lines for each of
        // two radii over 18 steps make 108.
        const float a0 = static_cast<float>(step) * 20.f, a1 = a0 + 20.f;
        for (float radius : {EndRadius, StartRadius}) {
            out.push_back({around(a0, radius, StartY), around(a1, radius, StartY), FogColor2});
            out.push_back({around(a0, radius, EndY), around(a1, radius, EndY), FogColor});
            out.push_back({around(a0, radius, StartY), around(a0, radius, EndY), grey});
        }
    }
    return out;
}

}  // namespace kz9
