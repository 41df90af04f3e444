/*
 * Counts a delay down in frame time and switches the direct children off before it and on after
 * it. Awake hides them, Start arms the timer and Update runs it down; OnEnable restarts the cycle
 * only once Start has run.
 */
#include "render/effects/EffectDelay.h"

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "render/effects/EffectTime.h"

namespace kz9 {

void EffectDelay::Awake() {
    _trans = &transform();
    SetChildrenActive(false);
}

void EffectDelay::Start() {
    _isExecuteStart = true;
    _timer = DelayTime;
    if (DelayTime <= 0) Finish();
}

void EffectDelay::OnEnable() {
    if (_isExecuteStart) Restart();
}

void EffectDelay::Restart() {
    // Must be cleared, or Update would return before counting.
    _done = false;
    _timer = DelayTime;
    SetChildrenActive(false);
}

void EffectDelay::Update() {
    if (_done) return;
    _timer -= effects::FrameDelta();
    if (_timer <= 0) Finish();
}

void EffectDelay::Finish() {
    SetChildrenActive(true);
    _done = true;
}

void EffectDelay::SetChildrenActive(bool active) {
    if (!_trans) _trans = &transform();
    // Copy: activating a child may run code that changes the hierarchy.
    auto children = _trans->children();
    for (auto* c : children) c->gameObject().SetActive(active);
}

}  // namespace kz9
