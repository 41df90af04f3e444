#pragma once
// The frame time effect components advance by (0 outside a frame loop).
#include "engine/core/Player.h"

namespace kz9::effects {

inline float FrameDelta() {
    auto* p = engine::Player::CurrentOrNull();
    return p ? static_cast<float>(p->time().deltaTime) : 0.f;
}

}  // namespace kz9::effects
