/*
 * Turns the object each frame by Speed times the frame time, through a transform pointer fetched
 * when needed.
 */
#include "render/effects/EffectRotation.h"

#include "engine/core/Transform.h"
#include "render/effects/EffectTime.h"

namespace kz9 {

void EffectRotation::Awake() { _trans = &transform(); }

void EffectRotation::Update() {
    if (!_trans) _trans = &transform();
    _trans->Rotate(Speed * effects::FrameDelta(), true);
}

}  // namespace kz9
