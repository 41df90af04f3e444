/*
 * Marks the graphic beside an effect for a vertex rebuild when the effect is enabled, disabled or
 * destroyed.
 */
#include "engine/gui/MeshModifier.h"

#include "engine/core/GameObject.h"
#include "engine/gui/Graphic.h"

namespace kz9::engine {

std::shared_ptr<Graphic> BaseMeshEffect::graphic() const { return gameObject().GetComponent<Graphic>(); }

void BaseMeshEffect::OnEnable() {
    if (auto g = graphic()) g->SetVerticesDirty();
}
void BaseMeshEffect::OnDisable() {
    if (auto g = graphic()) g->SetVerticesDirty();
}
void BaseMeshEffect::OnDestroy() {
    // GetComponent may still return a graphic that is itself already destroyed.
    if (auto g = graphic(); g && !g->IsDestroyed()) g->SetVerticesDirty();
}

}  // namespace kz9::engine
