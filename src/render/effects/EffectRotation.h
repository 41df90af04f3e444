#pragma once
// Spins the object by Speed degrees per second about its own x, y and z axes.
#include <glm/vec3.hpp>

#include "engine/core/Component.h"

namespace kz9 {

class EffectRotation : public engine::Component {
public:
    std::string TypeName() const override { return "EffectRotation"; }
    glm::vec3 Speed{0, 0, 0};

    void Awake() override;
    void Update() override;

private:
    engine::Transform* _trans = nullptr;
};

}  // namespace kz9
