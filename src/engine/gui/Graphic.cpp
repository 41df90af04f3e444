/*
 * Keeps a graphic's mesh in step with its colour and rectangle. Setters only mark the mesh dirty
 * and queue it; Rebuild later fills the vertices, lets the mesh modifiers rewrite them and raises
 * the mesh version. A material change raises the version without touching the vertices.
 */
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

namespace {
std::array<float, 4> RectKey(const Rect& r) { return {r.x, r.y, r.width, r.height}; }
}  // namespace

void Graphic::set_color(const Color& c) {
    if (c == color_) return;
    color_ = c;
    SetVerticesDirty();
}

std::shared_ptr<Material> Graphic::material() const { return material_ ? material_ : Material::DefaultUI(); }

// Null is allowed and makes material() return the shared default again.
void Graphic::set_material(std::shared_ptr<Material> m) {
    material_ = std::move(m);
    SetMaterialDirty();
}

RectTransform* Graphic::rectTransform() const { return RectOf(gameObject()); }
std::shared_ptr<Canvas> Graphic::canvas() const { return FindInParents<Canvas>(gameObject()); }
// Although const, this may add a component to the object, so avoid calling it while iterating over
// the object's components.
std::shared_ptr<CanvasRenderer> Graphic::canvasRenderer() const {
    auto r = gameObject().GetComponent<CanvasRenderer>();
    return r ? r : gameObject().AddComponent<CanvasRenderer>();
}

float Graphic::EffectiveAlpha() const { return color_.a * CanvasGroup::EffectiveAlpha(gameObject()); }

void Graphic::SetVerticesDirty() {
    verticesDirty_ = true;
    // The queue takes a shared pointer to the graphic, so a destroyed one is only flagged and not
    // queued.
    if (!IsDestroyed())
        CanvasUpdateRegistry::QueueGraphic(std::static_pointer_cast<Component>(shared_from_this()));
}
void Graphic::SetMaterialDirty() { ++meshVersion_; }
void Graphic::SetAllDirty() {
    SetMaterialDirty();
    SetVerticesDirty();
}

const UIMesh& Graphic::mesh() {
    // The old mesh has been moved into the vertex helper at this point, so a nested request must
    // not start another build.
    if (rebuilding_) return mesh_;
    // A rect its anchors or parent resized (a slider's fill) needs new vertices too.
    if (!verticesDirty_)
        if (auto* rt = rectTransform(); rt && RectKey(rt->rect()) != builtFor_) verticesDirty_ = true;
    if (verticesDirty_) Rebuild();
    return mesh_;
}

void Graphic::Rebuild() {
    // Built in the last mesh's storage: rebuilding a mesh of the same size allocates nothing.
    VertexHelper vh(std::move(mesh_));
    vh.Clear();
    rebuilding_ = true;
    // Clears the flag even when a populate or modifier call throws. The dirty flag is still set
    // then, so the next mesh() call tries again.
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{rebuilding_};
    OnPopulateMesh(vh);
    // By index: a script modifier may add components to the object while it runs.
    const auto& comps = gameObject().components();
    for (std::size_t i = 0; i < comps.size(); ++i) {
        // The shared pointer keeps the component alive while its modifier runs, even if the script
        // removes it.
        std::shared_ptr<Component> c = comps[i];
        if (auto* m = dynamic_cast<IMeshModifier*>(c.get()); m && !c->IsDestroyed()) m->ModifyMesh(vh);
    }
    mesh_ = std::move(vh.mesh());
    if (auto* rt = rectTransform()) builtFor_ = RectKey(rt->rect());
    verticesDirty_ = false;
    ++meshVersion_;
}

void Graphic::OnPopulateMesh(VertexHelper& vh) {
    vh.Clear();
    auto* rt = rectTransform();
    if (!rt) return;
    Rect r = rt->rect();
    Color32 c = color_.ToColor32();
    // Corners run from (x, y) via (x, y + height). A rect of x -50, y -20, width 100 and height 40
    // gives (-50, -20), (-50, 20), (50, 20) and (50, -20), and the two triangles share the
    // diagonal from 0 to 2.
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
