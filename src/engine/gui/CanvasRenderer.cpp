/*
 * Picks the material for drawing and detects movement by comparing transform versions.
 */
#include "engine/gui/CanvasRenderer.h"

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/graphics/Material.h"
#include "engine/gui/Graphic.h"

namespace kz9::engine {

std::shared_ptr<Material> CanvasRenderer::GetMaterial() const {
    // The pointer can still hold a material that was destroyed, so that case falls through to the
    // graphic's own.
    if (material_ && !material_->IsDestroyed()) return material_;
    if (auto g = gameObject().GetComponent<Graphic>()) return g->material();
    return Material::DefaultUI();
}

bool CanvasRenderer::hasMoved() const { return transform().version() != seenVersion_; }
void CanvasRenderer::ClearMoved() { seenVersion_ = transform().version(); }

}  // namespace kz9::engine
