/*
 * Enabled renderers register themselves in one static list of plain pointers, which
 * CollectRenderers filters for drawing. Mesh renderers add the mesh and world bounds, looked up
 * from the object at each call.
 */
#include "engine/graphics/Renderer.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/graphics/Mesh.h"

namespace kz9::engine {

namespace {
std::vector<Renderer*>& Enabled() {
    static std::vector<Renderer*> v;
    return v;
}
void Drop(Renderer* r) {
    auto& v = Enabled();
    v.erase(std::remove(v.begin(), v.end(), r), v.end());
}
}  // namespace

Renderer::Renderer() = default;
// The list does not own its entries, so a destroyed renderer must leave it or a dangling pointer
// would remain.
Renderer::~Renderer() { Drop(this); }
void Renderer::OnEnable() {
    // Dropping first prevents a double entry and puts a re-enabled renderer last.
    Drop(this);
    Enabled().push_back(this);
}
void Renderer::OnDisable() { Drop(this); }

std::vector<Renderer*> Renderer::AllRenderers() {
    std::vector<Renderer*> out;
    CollectRenderers(out);
    return out;
}

void Renderer::CollectRenderers(std::vector<Renderer*>& out) {
    out.clear();
    out.reserve(Enabled().size());
    for (Renderer* r : Enabled())
        if (!r->forceRenderingOff && r->isActiveAndEnabled()) out.push_back(r);
}

std::shared_ptr<Mesh> MeshRenderer::drawnMesh() const {
    auto f = gameObject().GetComponent<MeshFilter>();
    return f ? f->sharedMesh : nullptr;
}

Bounds MeshRenderer::bounds() const {
    auto m = drawnMesh();
    // Without a mesh the bounds shrink to a point at the object's position.
    if (!m) return {transform().position(), glm::vec3(0)};
    return Transformed(m->bounds(), transform().localToWorldMatrix());
}

}  // namespace kz9::engine
