/*
 * Assigns one entry of a material list, chosen by index, as the shared material of the renderer
 * beside it.
 */
#include "render/effects/ChangeMaterial.h"

#include "engine/core/GameObject.h"
#include "engine/graphics/Material.h"
#include "engine/graphics/Renderer.h"

namespace kz9 {

void ChangeMaterial::Change(int idx) {
    if (idx < 0 || Materials.empty()) return;
    auto renderer = gameObject().GetComponent<engine::Renderer>();
    if (!renderer) return;
    // With three materials, index 5 gives entry 0.
    const auto i = static_cast<std::size_t>(idx) < Materials.size() ? static_cast<std::size_t>(idx) : 0;
    renderer->set_sharedMaterial(Materials[i]);
}

}  // namespace kz9
