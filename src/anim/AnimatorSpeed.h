#pragma once
// Holds the object's animator at a configured speed, whatever else changes it.
#include <memory>

#include "engine/animation/Animator.h"
#include "engine/core/Component.h"

namespace kz9 {

class AnimatorSpeed : public engine::Component {
public:
    std::string TypeName() const override { return "AnimatorSpeed"; }
    std::shared_ptr<engine::Animator> animator;
    float speed = 1;

    void Awake() override;
    void Update() override;
};

KZ9_FIELDS(AnimatorSpeed, engine::Component,
    Field("animator", &AnimatorSpeed::animator),
    Field("speed", &AnimatorSpeed::speed))

}  // namespace kz9
