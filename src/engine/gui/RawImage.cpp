/*
 * Draws a texture as one quad over the object's rectangle. A new texture dirties everything, a new
 * uvRect only the vertices.
 */
#include "engine/gui/RawImage.h"

#include "engine/graphics/Texture.h"

namespace kz9::engine {

void RawImage::set_texture(std::shared_ptr<Texture> t) {
    if (t == texture_) return;
    texture_ = std::move(t);
    SetAllDirty();
}

void RawImage::set_uvRect(Rect r) {
    if (r == uvRect_) return;
    uvRect_ = r;
    SetVerticesDirty();
}

void RawImage::SetNativeSize() {
    auto* rt = rectTransform();
    if (!texture_ || !rt) return;
    // With both anchors at one point the parent adds nothing, so sizeDelta is the whole size: a
    // 256 wide texture with uv width 0.5 gives 128.
    rt->set_anchorMax(rt->anchorMin());
    rt->set_sizeDelta({texture_->width() * uvRect_.width, texture_->height() * uvRect_.height});
}

void RawImage::OnPopulateMesh(VertexHelper& vh) {
    // Cleared before the early return, so no rectangle means an empty mesh.
    vh.Clear();
    auto* rt = rectTransform();
    if (!rt) return;
    Rect r = rt->rect();
    Rect u = uvRect_;
    Color32 c = color().ToColor32();
    vh.AddVert({r.x, r.y, 0}, c, {u.x, u.y});
    vh.AddVert({r.x, r.y + r.height, 0}, c, {u.x, u.y + u.height});
    vh.AddVert({r.x + r.width, r.y + r.height, 0}, c, {u.x + u.width, u.y + u.height});
    vh.AddVert({r.x + r.width, r.y, 0}, c, {u.x + u.width, u.y});
    vh.AddTriangle(0, 1, 2);
    vh.AddTriangle(2, 3, 0);
}

}  // namespace kz9::engine
