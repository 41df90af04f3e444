#pragma once
// Floats the object round its creation position in its local x-y plane: an ellipse of half-axes
// offset.x and offset.y, one turn every `frequency` seconds, from a random phase.
#include <glm/vec3.hpp>

#include "engine/core/Component.h"

namespace kz9 {

class FloatingObj : public engine::Component {
public:
    std::string TypeName() const override { return "FloatingObj"; }
    // The physics step the motion advances by, as the engine's default fixed step.
    static constexpr float kPhysicsStep = 0.02f;

    glm::vec3 offset{0, 0, 0};
    float frequency = 1;
    bool playAwake = true;  // kept with the scene; the motion starts at creation either way

    void Play();
    void Stop();
    bool isPlaying() const { return animate; }
    float phase() const { return tick; }

    void Awake() override;
    void Update() override;
    // One physics step of the motion.
    void FixedUpdate();

private:
    glm::vec3 originPosition{0, 0, 0};
    float tick = 0;
    float amplitude = 0;
    bool animate = false;
    float _pending = 0;  // frame time not yet spent on physics steps
};

}  // namespace kz9
