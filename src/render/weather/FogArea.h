#pragma once
// A cylindrical fog volume around its object, between two heights: one colour at the top height,
// another at the bottom, fading out between the inner and the outer radius. The weather scripts
// read it; validation keeps 0 <= StartRadius <= EndRadius and StartY <= EndY.
#include <vector>

#include <glm/vec3.hpp>

#include "engine/core/Color.h"
#include "engine/core/Component.h"

namespace kz9 {

class FogArea : public engine::Component {
public:
    std::string TypeName() const override { return "FogArea"; }
    bool IsBehaviour() const override { return false; }

    engine::Color FogColor{0.5f, 0.5f, 0.5f, 1.f};
    engine::Color FogColor2{1.f, 1.f, 1.f, 1.f};
    float EndRadius = 20.f;
    float StartRadius = 10.f;
    float EndY = 0.f;
    float StartY = 0.f;

    // Restores the invariants (negative radii become 0, then the start values are pulled in).
    void OnValidate() override;

    // The authoring guides: rings at both radii on both heights (every 20 degrees about the vertical,
    // from the object's right axis) and grey lines joining the heights, as line segments.
    struct GuideLine {
        glm::vec3 from, to;
        engine::Color color;
    };
    std::vector<GuideLine> Guides() const;
};

}  // namespace kz9
