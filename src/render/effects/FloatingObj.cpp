#include "render/effects/FloatingObj.h"

#include <cmath>
#include <numbers>
#include <random>

#include "engine/core/Transform.h"
#include "render/effects/EffectTime.h"

namespace kz9 {

namespace {
float RandomPhase() {
    static std::mt19937 rng{std::random_device{}()};
    return std::uniform_real_distribution<float>(0.f, 2 * std::numbers::pi_v<float>)(rng);
}
}  // namespace

void FloatingObj::Awake() {
    if (std::fabs(frequency) < 1e-6f) frequency = 1;
    originPosition = transform().localPosition();
    tick = RandomPhase();
    amplitude = 2 * std::numbers::pi_v<float> / frequency;
    Play();
}

void FloatingObj::Play() {
    transform().set_localPosition(originPosition);
    animate = true;
}

void FloatingObj::Stop() {
    transform().set_localPosition(originPosition);
    animate = false;
}

void FloatingObj::Update() {
    // The engine layer has no physics-step moment: run the fixed steps this frame's time holds.
    _pending += effects::FrameDelta();
    while (_pending >= kPhysicsStep) {
        _pending -= kPhysicsStep;
        FixedUpdate();
    }
}

void FloatingObj::FixedUpdate() {
    if (!animate) return;
    // Kept within one turn, so that hours of floating lose no precision.
    tick = std::fmod(tick + kPhysicsStep * amplitude, 2 * std::numbers::pi_v<float>);
    transform().set_localPosition(originPosition + glm::vec3(std::cos(tick) * offset.x, std::sin(tick) * offset.y, 0));
}

}  // namespace kz9
