#pragma once
// The script helper for the legacy animation component, kept apart from LuaCallHostUtil's other
// members: scripts queue a clip without being handed the engine's animation state.
#include <memory>
#include <string>

#include "engine/animation/Animation.h"

namespace kz9 {

struct LegacyAnimationUtil {
    // Queues the clip after the ones playing (at once when none plays); a missing clip name is
    // warned about by the component and ignored.
    static void PlayQueuedNoReturn(const std::shared_ptr<engine::Animation>& animation, const std::string& clipName);
};

}  // namespace kz9
