#pragma once
// A sprite: a rectangle of a texture with a pivot, drawn by images.
#include <memory>
#include <string>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "engine/core/Object.h"
#include "engine/graphics/Texture.h"

namespace kz9::engine {

struct SpriteRect {
    float x = 0, y = 0, width = 0, height = 0;
};

class Sprite : public Object {
public:
    // rect in texture pixels; pivot normalised within rect; pixelsPerUnit as authored (100 default).
    static std::shared_ptr<Sprite> Create(std::shared_ptr<Texture> texture, SpriteRect rect,
                                          glm::vec2 pivot = {0.5f, 0.5f}, float pixelsPerUnit = 100.f);
    std::string TypeName() const override { return "Sprite"; }

    const std::shared_ptr<Texture>& texture() const { return texture_; }
    SpriteRect rect() const { return rect_; }
    glm::vec2 pivot() const { return pivot_; }
    float pixelsPerUnit() const { return pixelsPerUnit_; }
    // Texture coordinates of the rect: (u min, v min, u max, v max).
    glm::vec4 uv() const;

private:
    std::shared_ptr<Texture> texture_;
    SpriteRect rect_;
    glm::vec2 pivot_{0.5f};
    float pixelsPerUnit_ = 100.f;
};

}  // namespace kz9::engine
