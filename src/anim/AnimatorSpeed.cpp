#include "anim/AnimatorSpeed.h"

#include "engine/core/GameObject.h"
#include "scripting/util/TransformUtil.h"

namespace kz9 {

void AnimatorSpeed::Awake() { animator = gameObject().GetComponent<engine::Animator>(); }

void AnimatorSpeed::Update() {
    if (engine::IsNil(animator)) return;
    if (!TransformUtil::Approximately(animator->speed(), speed)) animator->set_speed(speed);
}

}  // namespace kz9
