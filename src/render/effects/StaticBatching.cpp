/*
 * Merges the listed objects on Awake and keeps the results; an empty list yields none.
 */
#include "render/effects/StaticBatching.h"

#include "engine/core/GameObject.h"
#include "engine/graphics/StaticBatching.h"

namespace kz9 {

void StaticBatching::Awake() {
    if (gos.empty()) return;
    _batches = engine::StaticBatching::Combine(gos, gameObject());
}

}  // namespace kz9
