#pragma once
// Alpha, interactivity and pointer blocking for a subtree. Nested groups multiply their alphas; a
// group that ignores parent groups starts the product anew.
#include "engine/core/Component.h"
#include "engine/core/FieldTable.h"

namespace kz9::engine {

class GameObject;

class CanvasGroup : public Component {
public:
    std::string TypeName() const override { return "CanvasGroup"; }

    float alpha = 1.f;
    bool interactable = true;
    bool blocksRaycasts = true;
    bool ignoreParentGroups = false;

    // Product of the alphas of the groups over the object (1 with none).
    static float EffectiveAlpha(const GameObject& go);
    static bool Interactable(const GameObject& go);
    static bool BlocksRaycasts(const GameObject& go);
};

KZ9_FIELDS(CanvasGroup, Component,
    Field("alpha", &CanvasGroup::alpha),
    Field("interactable", &CanvasGroup::interactable),
    Field("blocksRaycasts", &CanvasGroup::blocksRaycasts),
    Field("ignoreParentGroups", &CanvasGroup::ignoreParentGroups))

}  // namespace kz9::engine
