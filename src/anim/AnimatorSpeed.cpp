#include "anim/AnimatorSpeed.h"

#include "engine/core/GameObject.h"
#include "scripting/util/TransformUtil.h"

// The approximate-equality rule's floor is eight times the smallest denormal float: flushed to zero,
// 0 ≈ 0 would be false.
#ifdef __FAST_MATH__
#error "AnimatorSpeed must not be built with -ffast-math"
#endif

namespace kz9 {

void AnimatorSpeed::Awake() { animator = gameObject().GetComponent<engine::Animator>(); }

void AnimatorSpeed::Update() {
    if (engine::IsNil(animator)) return;
    if (!TransformUtil::Approximately(animator->speed(), speed)) animator->set_speed(speed);
}

}  // namespace kz9
