/*
 * Turns the effective sprite, which is the override if set and otherwise the plain one, into one
 * textured quad. The setters store a value and mark the graphic dirty, and OnPopulateMesh builds
 * the vertices from that stored state. A sprite change dirties everything because the texture may
 * differ, while type and fill changes affect the vertices alone.
 */
#include "engine/gui/Image.h"

#include <algorithm>

#include "engine/graphics/Sprite.h"
#include "engine/gui/Canvas.h"
#include "engine/gui/RectTransform.h"

namespace kz9::engine {

void Image::set_sprite(std::shared_ptr<Sprite> s) {
    if (s == sprite_) return;
    sprite_ = std::move(s);
    SetAllDirty();
}
void Image::set_overrideSprite(std::shared_ptr<Sprite> s) {
    override_ = std::move(s);
    SetAllDirty();
}
void Image::set_type(Type t) { if (t != type_) { type_ = t; SetVerticesDirty(); } }
void Image::set_fillMethod(FillMethod m) { if (m != fillMethod_) { fillMethod_ = m; SetVerticesDirty(); } }
void Image::set_fillAmount(float f) {
    // Clamped before the comparison, so setting 1.5 on a full image marks nothing dirty.
    f = std::clamp(f, 0.f, 1.f);
    if (f != fillAmount_) { fillAmount_ = f; SetVerticesDirty(); }
}

std::shared_ptr<Texture> Image::mainTexture() const {
    auto s = overrideSprite();
    return s ? s->texture() : nullptr;
}

void Image::SetNativeSize() {
    auto s = overrideSprite();
    auto* rt = rectTransform();
    if (!s || !rt) return;
    float ref = 100.f;
    if (auto c = canvas()) ref = c->referencePixelsPerUnit;
    // A 200 pixel wide sprite at 200 pixels per unit against a reference of 100 gives scale 2, so
    // a width of 100.
    float scale = s->pixelsPerUnit() / ref;
    SpriteRect r = s->rect();
    rt->set_anchorMax(rt->anchorMin());
    rt->set_sizeDelta({r.width / scale, r.height / scale});
}

void Image::OnPopulateMesh(VertexHelper& vh) {
    vh.Clear();
    auto* rt = rectTransform();
    if (!rt) return;
    Rect r = rt->rect();
    auto s = overrideSprite();
    glm::vec4 uv = s ? s->uv() : glm::vec4(0, 0, 1, 1);
    // The fit comes before the fill, so fillAmount is a share of the visible picture. A square
    // sprite in a 200 by 100 rectangle becomes 100 wide, and a pivot of 0.5 moves it right by 50.
    if (s && preserveAspect && s->rect().height > 0 && r.height > 0) {
        float spriteRatio = s->rect().width / s->rect().height, rectRatio = r.width / r.height;
        if (spriteRatio > rectRatio) {
            float h = r.width / spriteRatio;
            r.y += (r.height - h) * rt->pivot().y;
            r.height = h;
        } else {
            float w = r.height * spriteRatio;
            r.x += (r.width - w) * rt->pivot().x;
            r.width = w;
        }
    }
    if (type_ == Type::Filled) {
        // Clear has already run, so a zero fill leaves an empty mesh.
        if (fillAmount_ <= 0) return;
        if (fillMethod_ == FillMethod::Horizontal) {
            r.width *= fillAmount_;
            // The texture range is cut by the same share as the width, so the picture is cropped,
            // not squeezed.
            uv.z = uv.x + (uv.z - uv.x) * fillAmount_;
        } else {
            r.height *= fillAmount_;
            uv.w = uv.y + (uv.w - uv.y) * fillAmount_;
        }
    }
    Color32 c = color().ToColor32();
    vh.AddVert({r.x, r.y, 0}, c, {uv.x, uv.y});
    vh.AddVert({r.x, r.y + r.height, 0}, c, {uv.x, uv.w});
    vh.AddVert({r.x + r.width, r.y + r.height, 0}, c, {uv.z, uv.w});
    vh.AddVert({r.x + r.width, r.y, 0}, c, {uv.z, uv.y});
    vh.AddTriangle(0, 1, 2);
    vh.AddTriangle(2, 3, 0);
}

}  // namespace kz9::engine
