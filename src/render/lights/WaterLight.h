#pragma once
// The lighting of a water surface per lighting state: a specular colour and a light position,
// blended between two states into the renderer on the same object.
#include <string>
#include <vector>

#include <glm/vec4.hpp>

#include "engine/core/Color.h"
#include "engine/core/Component.h"
#include "engine/graphics/Material.h"

namespace kz9 {

class WaterLight : public engine::Component {
public:
    std::vector<engine::Color> LightColors;  // one per lighting state
    std::vector<glm::vec4> LightPos;         // one per lighting state

    std::string TypeName() const override { return "WaterLight"; }
    bool IsBehaviour() const override { return false; }

    // "_SpecularColor" and "_LightPos" blended at t (clamped); a state index beyond an array reads
    // its entry 0, and an empty array leaves its property out.
    void LitLerp(int start, int endIdx, float t, engine::MaterialPropertyBlock& mpb);
};

}  // namespace kz9
