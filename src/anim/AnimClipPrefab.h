#pragma once
// A list of clips for scripts to read; no behaviour of its own.
#include <memory>
#include <vector>

#include "engine/animation/AnimationClip.h"
#include "engine/core/Component.h"

namespace kz9 {

class AnimClipPrefab : public engine::Component {
public:
    std::string TypeName() const override { return "AnimClipPrefab"; }
    bool IsBehaviour() const override { return false; }
    std::vector<std::shared_ptr<engine::AnimationClip>> clips;
};

KZ9_FIELDS(AnimClipPrefab, engine::Component, Field("clips", &AnimClipPrefab::clips))

}  // namespace kz9
