#pragma once
// A picture graphic: a sprite stretched over the rectangle (or filled horizontally/vertically by
// fillAmount), tinted by the colour. Without a sprite it draws a plain quad in its colour.
#include <boost/describe/enum.hpp>
#include <memory>

#include "engine/gui/Graphic.h"
#include "engine/core/FieldTable.h"

namespace kz9::engine {

class Sprite;

class Image : public Graphic {
public:
    enum class Type { Simple = 0, Sliced = 1, Tiled = 2, Filled = 3 };
    enum class FillMethod { Horizontal = 0, Vertical = 1 };

    std::string TypeName() const override { return "Image"; }

    std::shared_ptr<Sprite> sprite() const { return sprite_; }
    void set_sprite(std::shared_ptr<Sprite> s);
    std::shared_ptr<Sprite> overrideSprite() const { return override_ ? override_ : sprite_; }
    void set_overrideSprite(std::shared_ptr<Sprite> s);
    Type type() const { return type_; }
    void set_type(Type t);
    FillMethod fillMethod() const { return fillMethod_; }
    void set_fillMethod(FillMethod m);
    float fillAmount() const { return fillAmount_; }
    void set_fillAmount(float f);  // clamped to 0..1
    bool preserveAspect = false;

    std::shared_ptr<Texture> mainTexture() const override;
    // The sprite's pixel size, scaled by its pixels per unit against the canvas's reference.
    void SetNativeSize() override;

protected:
    void OnPopulateMesh(VertexHelper& vh) override;

private:
    std::shared_ptr<Sprite> sprite_;
    std::shared_ptr<Sprite> override_;
    Type type_ = Type::Simple;
    FillMethod fillMethod_ = FillMethod::Horizontal;
    float fillAmount_ = 1.f;
};

BOOST_DESCRIBE_ENUM(Image::Type, Simple, Sliced, Tiled, Filled)
BOOST_DESCRIBE_ENUM(Image::FillMethod, Horizontal, Vertical)
KZ9_FIELDS(Image, Graphic,
    Prop("sprite", &Image::sprite, &Image::set_sprite, kFieldNoTemplate),
    Prop("overrideSprite", &Image::overrideSprite, &Image::set_overrideSprite, kFieldNoTemplate | kFieldNoClone),
    Prop("type", &Image::type, &Image::set_type),
    Prop("fillMethod", &Image::fillMethod, &Image::set_fillMethod),
    Prop("fillAmount", &Image::fillAmount, &Image::set_fillAmount),
    Field("preserveAspect", &Image::preserveAspect))

}  // namespace kz9::engine
