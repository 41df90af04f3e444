/*
 * Draws the active root canvases of the current world as one overlay pass. Draw collects the
 * roots, sorts them, sets a single projection and walks each tree depth first. The clip rectangle
 * goes down the recursion by value, so a mask narrows it for its own object and its descendants
 * but not for its siblings. A graphic that passes the checks becomes one draw call with its own
 * property block. The mesh cache and the draw counter sit in one static state shared by all calls.
 */
#include "engine/gui/CanvasDrawer.h"

#include <algorithm>
#include <map>
#include <memory>
#include <vector>

#include <glm/ext/matrix_clip_space.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/StaticState.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/graphics/Font.h"
#include "engine/graphics/GraphicsDevice.h"
#include "engine/graphics/Material.h"
#include "engine/graphics/Mesh.h"
#include "engine/graphics/RenderStep.h"
#include "engine/graphics/Shader.h"
#include "engine/graphics/Texture.h"
#include "engine/gui/Canvas.h"
#include "engine/gui/CanvasGroup.h"
#include "engine/gui/CanvasRenderer.h"
#include "engine/gui/Graphic.h"
#include "engine/gui/Mask.h"
#include "engine/gui/RectTransform.h"
#include "engine/gui/Text.h"

namespace kz9::engine {

namespace {
// The map key is a raw address, so the weak pointer tells whether the graphic behind it still
// lives. A version of all ones marks a mesh not filled yet.
struct Cached {
    std::weak_ptr<Component> graphic;
    std::shared_ptr<Mesh> mesh;
    unsigned long long version = ~0ull;
};
struct State {
    std::map<const Graphic*, Cached> meshes;
    int drawn = 0;
};
State& S() {
    static State s;
    return s;
}

// Splits the UI vertices into the separate arrays a Mesh takes. For text, uv0 = (1, 0) in the
// atlas rectangle uv1 = (0.25, 0.5, 0.5, 0.75) gives (0.5, 0.5).
void FillMesh(Mesh& mesh, const UIMesh& ui, bool text) {
    std::vector<glm::vec3> pos;
    std::vector<Color32> col;
    std::vector<glm::vec2> uv;
    pos.reserve(ui.vertices.size());
    for (const auto& v : ui.vertices) {
        pos.push_back(v.position);
        col.push_back(v.color);
        // Text quads carry their glyph's atlas rect in uv1; uv0 is the corner within it.
        uv.push_back(text ? glm::vec2(v.uv1.x + (v.uv1.z - v.uv1.x) * v.uv0.x, v.uv1.y + (v.uv1.w - v.uv1.y) * v.uv0.y)
                          : glm::vec2(v.uv0));
    }
    std::vector<std::uint32_t> idx;
    idx.reserve(ui.indices.size());
    for (int i : ui.indices)
        if (i >= 0 && static_cast<std::size_t>(i) < pos.size()) idx.push_back(static_cast<std::uint32_t>(i));
    // Integer division cuts the list to whole triangles: 8 indices become 6.
    idx.resize(idx.size() / 3 * 3);
    mesh.Clear();
    mesh.SetVertices(std::move(pos));
    mesh.SetColors(std::move(col));
    mesh.SetUVs(0, std::move(uv));
    mesh.SetTriangles(idx, 0);
}

// The visible part of the screen as (x min, x max, y min, y max) in canvas world units.
constexpr glm::vec4 kNoClip{-1e30f, 1e30f, -1e30f, 1e30f};

// A mask narrows the clip to its rectangle (a stencil mask by its graphic's rectangle).
glm::vec4 ClipBy(const GameObject& go, glm::vec4 clip, bool& drawOwnGraphic) {
    drawOwnGraphic = true;
    auto mask = go.GetComponent<Mask>();
    auto rectMask = go.GetComponent<RectMask2D>();
    const bool masks = (mask && mask->enabled()) || (rectMask && rectMask->enabled());
    RectTransform* r = RectOf(go);
    if (!masks || !r) return clip;
    // The graphic is hidden, yet the clip below still narrows for the children.
    if (mask && mask->enabled() && !mask->showMaskGraphic) drawOwnGraphic = false;
    const auto c = r->GetWorldCorners();
    // These bounds are axis-aligned, so a rotated mask clips by the box around its corners.
    float x0 = c[0].x, x1 = c[0].x, y0 = c[0].y, y1 = c[0].y;
    for (const auto& p : c) {
        x0 = std::min(x0, p.x), x1 = std::max(x1, p.x);
        y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
    }
    // Intersects both rectangles: x 0 to 100 with a mask from 50 to 200 gives 50 to 100. Disjoint
    // ones leave a minimum above the maximum, which is an empty range.
    return {std::max(clip.x, x0), std::min(clip.y, x1), std::max(clip.z, y0), std::min(clip.w, y1)};
}

void DrawGraphic(GraphicsDevice& device, Graphic& g, float alpha, const glm::vec4& clip) {
    auto& s = S();
    const UIMesh& ui = g.mesh();
    if (ui.indices.empty()) return;
    auto* text = dynamic_cast<Text*>(&g);
    auto& c = s.meshes[&g];
    // A default weak pointer counts as expired too, so this covers a first draw as well as a dead
    // graphic's entry found under a reused address.
    if (c.graphic.expired()) c = {std::static_pointer_cast<Component>(g.shared_from_this()), std::make_shared<Mesh>(), ~0ull};
    if (c.version != g.meshVersion()) {
        FillMesh(*c.mesh, ui, text != nullptr);
        c.version = g.meshVersion();
    }
    std::shared_ptr<Texture> texture = g.mainTexture();
    if (text) texture = (text->font() ? text->font() : Font::Builtin())->atlas();
    auto renderer = g.canvasRenderer();
    auto material = renderer->GetMaterial();
    MaterialPropertyBlock block;
    block.SetTexture("_MainTex", texture ? texture : Texture2D::White());
    // The tint goes into the block, since writing it to a shared material would also fade other
    // graphics. Group alpha 0.5 and renderer alpha 0.5 scale the material's alpha by 0.25.
    Color tint = material->properties().Has(PropertyToID("_Color")) ? material->GetColor("_Color") : Color::white();
    tint.a *= alpha * renderer->GetAlpha();
    block.SetColor("_Color", tint);
    block.SetVector("_ClipRect", clip);
    DrawCall call;
    // The call holds plain pointers, kept valid through Draw by the cache entry, the local
    // material pointer and the local block.
    call.mesh = c.mesh.get();
    call.material = material.get();
    call.properties = &block;
    call.objectToWorld = g.transform().localToWorldMatrix();
    device.Draw(call);
    ++s.drawn;
}

// An inactive object cuts off its whole subtree, while a hidden, culled or fully transparent
// graphic still lets its children be visited.
void DrawTree(GraphicsDevice& device, GameObject& go, glm::vec4 clip) {
    if (!go.activeInHierarchy()) return;
    bool drawOwn = true;
    const glm::vec4 inner = ClipBy(go, clip, drawOwn);
    if (auto g = go.GetComponent<Graphic>(); g && g->isActiveAndEnabled() && drawOwn) {
        const float alpha = CanvasGroup::EffectiveAlpha(go);
        auto r = go.GetComponent<CanvasRenderer>();
        if (alpha > 0 && !(r && r->cull)) DrawGraphic(device, *g, alpha, inner);
    }
    for (Transform* child : go.transform().children()) DrawTree(device, child->gameObject(), inner);
}

// Stops at the first root canvas on a branch, because DrawTree covers all below it.
void CollectRoots(GameObject& go, std::vector<std::shared_ptr<Canvas>>& out) {
    if (!go.activeInHierarchy()) return;
    if (auto c = go.GetComponent<Canvas>(); c && c->isActiveAndEnabled() && c->isRootCanvas()) {
        out.push_back(c);
        return;
    }
    for (Transform* child : go.transform().children()) CollectRoots(child->gameObject(), out);
}
}  // namespace

void CanvasDrawer::Draw(GraphicsDevice& device) {
    auto& s = S();
    // Reset before the early return, so that the count is 0 when there is no world.
    s.drawn = 0;
    auto* world = World::CurrentOrNull();
    if (!world) return;
    std::vector<std::shared_ptr<Canvas>> roots;
    for (auto& go : world->roots()) CollectRoots(*go, roots);
    // The stable sort keeps canvases of equal order in the order they were collected.
    std::stable_sort(roots.begin(), roots.end(), [](auto& a, auto& b) { return a->sortingOrder < b->sortingOrder; });
    if (!roots.empty()) {
        // Canvases are laid out in screen pixels.
        const float w = static_cast<float>(device.frameWidth()), h = static_cast<float>(device.frameHeight());
        Shader::SetGlobalMatrix("kz9_MatrixVP", glm::ortho(0.f, w, 0.f, h, -10000.f, 10000.f));
        for (auto& c : roots) DrawTree(device, c->gameObject(), kNoClip);
    }
    // Meshes of graphics that are gone go with them.
    for (auto it = s.meshes.begin(); it != s.meshes.end();)
        it = it->second.graphic.expired() ? s.meshes.erase(it) : std::next(it);
}

int CanvasDrawer::drawnLastFrame() { return S().drawn; }
void CanvasDrawer::ClearCache() { S().meshes.clear(); }

namespace {
// The variable exists for its initializer, which registers the overlay during static
// initialization.
const bool installed = [] {
    RenderStep::SetUiOverlay([](GraphicsDevice& d) { CanvasDrawer::Draw(d); });
    return true;
}();
}  // namespace

KZ9_STATIC_RESET(CanvasDrawer) { CanvasDrawer::ClearCache(); }

}  // namespace kz9::engine
