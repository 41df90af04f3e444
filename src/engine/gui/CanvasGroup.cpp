/*
 * Answers questions about the groups over an object by walking from it to the root, skipping
 * disabled groups, until the callback has its answer or a group ignores its parents.
 */
#include "engine/gui/CanvasGroup.h"

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"

namespace kz9::engine {

namespace {
template <class F>
void ForGroups(const GameObject& go, F&& f) {
    for (const Transform* t = &go.transform(); t; t = t->parent()) {
        for (auto& g : t->gameObject().GetComponents<CanvasGroup>()) {
            if (!g->enabled()) continue;
            if (!f(*g)) return;
            // Tested after the callback, so this group still counts: alpha 0.5 here under a parent
            // group of 0 gives 0.5.
            if (g->ignoreParentGroups) return;
        }
    }
}
}  // namespace

float CanvasGroup::EffectiveAlpha(const GameObject& go) {
    float a = 1.f;
    ForGroups(go, [&](const CanvasGroup& g) { a *= g.alpha; return true; });
    return a;
}

bool CanvasGroup::Interactable(const GameObject& go) {
    bool on = true;
    ForGroups(go, [&](const CanvasGroup& g) { on = on && g.interactable; return on; });
    return on;
}

bool CanvasGroup::BlocksRaycasts(const GameObject& go) {
    bool on = true;
    ForGroups(go, [&](const CanvasGroup& g) { on = on && g.blocksRaycasts; return on; });
    return on;
}

}  // namespace kz9::engine
