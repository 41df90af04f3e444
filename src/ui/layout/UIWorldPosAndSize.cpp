/*
 * Feeds two values to the shaders of a graphic: its mesh bounds at each rebuild, and the
 * canvas-to-local matrix when the renderer has moved or the matrix has not been sent yet. Both go
 * through ForEachMaterial, as the material drawn with can differ from the graphic's own. The
 * shared static values are filled and handed on within one call, so they carry nothing between
 * instances.
 */
#include "ui/layout/UIWorldPosAndSize.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/graphics/Material.h"
#include "engine/gui/Canvas.h"
#include "engine/gui/CanvasRenderer.h"
#include "engine/gui/Graphic.h"
#include "engine/gui/RectTransform.h"

namespace kz9 {

namespace {
constexpr const char* kCanvasToLocal = "_canvasToLocal";
constexpr const char* kSize = "_Size";
}  // namespace

void UIWorldPosAndSize::Awake() {
    _graphic = gameObject().GetComponent<engine::Graphic>();
    _canvasRenderer = _graphic ? _graphic->canvasRenderer() : gameObject().GetComponent<engine::CanvasRenderer>();
    _rect = engine::RectOf(gameObject());
}

// Clearing the flag makes the next mesh rebuild send the matrix again.
void UIWorldPosAndSize::OnEnable() {
    BaseMeshEffect::OnEnable();
    _isInitMatrix = false;
}

void UIWorldPosAndSize::Update() {
    if (_canvasRenderer && !engine::IsNil(_canvasRenderer) && _canvasRenderer->hasMoved()) {
        // Clearing the mark keeps the matrix from being sent every frame after a single move.
        _canvasRenderer->ClearMoved();
        SetMatrix();
    }
}

// The graphic's material and, when it differs and is live, the one the canvas renderer draws with.
template <class F>
void UIWorldPosAndSize::ForEachMaterial(F&& f) const {
    std::shared_ptr<engine::Material> own = _graphic ? _graphic->material() : nullptr;
    if (own) f(*own);
    if (_canvasRenderer && !engine::IsNil(_canvasRenderer))
        if (auto drawn = _canvasRenderer->GetMaterial(); drawn && drawn != own && !engine::IsNil(drawn)) f(*drawn);
}

void UIWorldPosAndSize::SetMatrix() {
    _isInitMatrix = true;
    if (engine::IsNil(_graphic)) return;
    auto canvas = _graphic->canvas();
    auto root = canvas ? canvas->rootCanvas() : nullptr;
    if (engine::IsNil(root)) return;
    // The right factor applies first: root canvas to world, then world to this object. With no
    // rotation or scaling and the object at x 100 in the root, x 130 becomes 30.
    matrix = transform().worldToLocalMatrix() * root->transform().localToWorldMatrix();
    ForEachMaterial([](engine::Material& m) { m.SetMatrix(kCanvasToLocal, matrix); });
}

void UIWorldPosAndSize::ModifyMesh(engine::VertexHelper& vh) {
    if (!isActiveAndEnabled() || engine::IsNil(_graphic) || engine::IsNil(_graphic->canvas()) || vh.currentVertCount() == 0)
        return;
    // Starting from the first vertex rather than zero keeps the origin out of the bounds; the
    // vertex count check above makes front() valid.
    glm::vec2 lo{vh.mesh().vertices.front().position}, hi = lo;
    for (const auto& v : vh.mesh().vertices) {
        lo = glm::min(lo, glm::vec2(v.position));
        hi = glm::max(hi, glm::vec2(v.position));
    }
    // Corners (-50, -20) and (50, 20) give (-50, -20, 100, 40).
    size = {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
    ForEachMaterial([](engine::Material& m) { m.SetVector(kSize, size); });
    auto own = _graphic->material();
    // Also covers a material assigned later that does not have the matrix property yet.
    if (!_isInitMatrix || !own || !own->HasProperty(kCanvasToLocal)) SetMatrix();
}

}  // namespace kz9
