#pragma once
// A texture graphic: a rectangle of texture coordinates (uvRect) over the rectangle.
#include <memory>

#include "engine/gui/Graphic.h"
#include "engine/gui/RectTransform.h"
#include "engine/core/FieldTable.h"

namespace kz9::engine {

class RawImage : public Graphic {
public:
    std::string TypeName() const override { return "RawImage"; }

    std::shared_ptr<Texture> texture() const { return texture_; }
    void set_texture(std::shared_ptr<Texture> t);
    Rect uvRect() const { return uvRect_; }
    void set_uvRect(Rect r);
    std::shared_ptr<Texture> mainTexture() const override { return texture_; }
    // The texture's size times the uv rectangle's.
    void SetNativeSize() override;

protected:
    void OnPopulateMesh(VertexHelper& vh) override;

private:
    std::shared_ptr<Texture> texture_;
    Rect uvRect_{0, 0, 1, 1};
};

KZ9_FIELDS(RawImage, Graphic,
    Prop("texture", &RawImage::texture, &RawImage::set_texture, kFieldNoTemplate),
    Prop("uvRect", &RawImage::uvRect, &RawImage::set_uvRect))

}  // namespace kz9::engine
