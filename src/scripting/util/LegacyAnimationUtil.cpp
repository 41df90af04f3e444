/*
 * Queues a clip on an animation component, dropping whatever the component returns; an animation
 * that IsNil reports as nil throws before anything is queued.
 */
#include "scripting/util/LegacyAnimationUtil.h"

#include <stdexcept>

#include "engine/animation/Animation.h"

namespace kz9 {

void LegacyAnimationUtil::PlayQueuedNoReturn(const std::shared_ptr<engine::Animation>& animation,
                                             const std::string& clipName) {
    if (engine::IsNil(animation)) throw std::invalid_argument("PlayQueuedNoReturn needs an animation component");
    animation->PlayQueued(clipName);
}

}  // namespace kz9
