#include "engine/gui/Graphic.h"

#include "engine/core/GameObject.h"
#include "engine/graphics/Material.h"
#include "engine/gui/Canvas.h"
#include "engine/gui/CanvasGroup.h"
#include "engine/gui/CanvasRenderer.h"
#include "engine/gui/MeshModifier.h"
#include "engine/gui/RectTransform.h"
#include "engine/gui/UiHierarchy.h"

namespace kz9::engine {

void Graphic::set_color(const Color& c) {
    if (c == color_) return;
    color_ = c;
    SetVerticesDirty();
}

std::shared_ptr<Material> Graphic::material() const { return material_ ? material_ : Material::DefaultUI(); }

void Graphic::set_material(std::shared_ptr<Material> m) {
    material_ = std::move(m);
    SetMaterialDirty();
}

RectTransform* Graphic::rectTransform() const { return RectOf(gameObject()); }
std::shared_ptr<Canvas> Graphic::canvas() const { return FindInParents<Canvas>(gameObject()); }
std::shared_ptr<CanvasRenderer> Graphic::canvasRenderer() const {
    auto r = gameObject().GetComponent<CanvasRenderer>();
    return r ? r : gameObject().AddComponent<CanvasRenderer>();
}

float Graphic::EffectiveAlpha() const { return color_.a * CanvasGroup::EffectiveAlpha(gameObject()); }

void Graphic::SetVerticesDirty() {
    verticesDirty_ = true;
    if (!IsDestroyed())
        CanvasUpdateRegistry::QueueGraphic(std::static_pointer_cast<Component>(shared_from_this()));
}
void Graphic::SetMaterialDirty() { ++meshVersion_; }
void Graphic::SetAllDirty() {
    SetMaterialDirty();
    SetVerticesDirty();
}

const UIMesh& Graphic::mesh() {
    if (verticesDirty_) Rebuild();
    return mesh_;
}

void Graphic::Rebuild() {
    // Built in the last mesh's storage: rebuilding a mesh of the same size allocates nothing.
    VertexHelper vh(std::move(mesh_));
    vh.Clear();
    OnPopulateMesh(vh);
    for (auto& c : gameObject().components())
        if (auto* m = dynamic_cast<IMeshModifier*>(c.get()); m && !c->IsDestroyed()) m->ModifyMesh(vh);
    mesh_ = std::move(vh.mesh());
    verticesDirty_ = false;
    ++meshVersion_;
}

void Graphic::OnPopulateMesh(VertexHelper& vh) {
    vh.Clear();
    auto* rt = rectTransform();
    if (!rt) return;
    Rect r = rt->rect();
    Color32 c = color_.ToColor32();
    vh.AddVert({r.x, r.y, 0}, c, {0, 0});
    vh.AddVert({r.x, r.y + r.height, 0}, c, {0, 1});
    vh.AddVert({r.x + r.width, r.y + r.height, 0}, c, {1, 1});
    vh.AddVert({r.x + r.width, r.y, 0}, c, {1, 0});
    vh.AddTriangle(0, 1, 2);
    vh.AddTriangle(2, 3, 0);
}

bool Graphic::Raycast(glm::vec2 screenPoint) const {
    auto* rt = rectTransform();
    return rt && rt->ContainsWorldPoint({screenPoint, 0});
}

}  // namespace kz9::engine
