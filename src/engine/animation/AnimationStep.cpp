// Every Player advances the playing graphs once a frame, after the routines and before LateUpdate.
#include "engine/animation/PlayableGraph.h"
#include "engine/core/Player.h"

namespace kz9::engine {
namespace {
const bool installed = [] {
    Player::SetAnimationStep([] {
        auto* p = Player::CurrentOrNull();
        if (!p) return;
        PlayableGraph::UpdateAll(p->time().deltaTime, p->time().unscaledDeltaTime);
    });
    return true;
}();
}  // namespace
}  // namespace kz9::engine
