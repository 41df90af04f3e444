#include "render/effects/EffectTranslate.h"

#include <algorithm>

#include <glm/common.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "render/effects/EffectTime.h"

namespace kz9 {

void EffectTranslate::Awake() {
    _trans = &transform();
    _startPos = _trans->localPosition();
    _destPos = _startPos + Speed * LastTime;
}

void EffectTranslate::Start() {
    _isExecuteStart = true;
    _timer = 0;
    if (LastTime <= 0) Finish();
}

void EffectTranslate::OnEnable() {
    if (_isExecuteStart) Restart();
}

void EffectTranslate::Restart() {
    if (!_trans) _trans = &transform();
    _timer = 0;
    _done = false;
    _trans->set_localPosition(_startPos);
    // Without a duration there is nothing to move through (and no progress to divide out).
    if (LastTime <= 0) Finish();
}

void EffectTranslate::Update() {
    if (_done) return;
    if (LastTime <= 0) return Finish();  // shortened to nothing by a script after the start
    _timer += effects::FrameDelta();
    const float t = std::clamp(Curve.Evaluate(_timer / LastTime), 0.f, 1.f);
    _trans->set_localPosition(glm::mix(_startPos, _destPos, t));
    if (_timer > LastTime) Finish();
}

void EffectTranslate::Finish() {
    if (HideAfterDone) {
        auto children = transform().children();
        for (auto* c : children) c->gameObject().SetActive(false);
    }
    _done = true;
}

}  // namespace kz9
