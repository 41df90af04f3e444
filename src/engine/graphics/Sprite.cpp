/*
 * Builds sprites and converts their pixel rectangle to texture coordinates.
 */
#include "engine/graphics/Sprite.h"

namespace kz9::engine {

std::shared_ptr<Sprite> Sprite::Create(std::shared_ptr<Texture> texture, SpriteRect rect, glm::vec2 pivot,
                                       float pixelsPerUnit) {
    auto s = std::make_shared<Sprite>();
    s->texture_ = std::move(texture);
    s->rect_ = rect;
    s->pivot_ = pivot;
    // Zero or a negative value falls back to 100.
    s->pixelsPerUnit_ = pixelsPerUnit > 0 ? pixelsPerUnit : 100.f;
    if (s->texture_) s->set_name(s->texture_->name());
    return s;
}

glm::vec4 Sprite::uv() const {
    if (!texture_) return {0, 0, 1, 1};
    float w = static_cast<float>(texture_->width()), h = static_cast<float>(texture_->height());
    // In a 64x64 texture, a rect at (16, 0) sized 32x32 gives (0.25, 0, 0.75, 0.5).
    return {rect_.x / w, rect_.y / h, (rect_.x + rect_.width) / w, (rect_.y + rect_.height) / h};
}

}  // namespace kz9::engine
