/*
 * Renders two kinds of map into a new Texture2D, pixel by pixel. DrawBlockGrid walks the chunk
 * meshes, works out a quad's cell from its first vertex and copies palette texels into that cell's
 * square of pixels. DrawRoguelikeMap first gathers the visible images with their bounds, sizes the
 * picture from the union of those bounds, and then composites the images in the order gathered.
 * Both look texels up through Sample, and both return null before allocating when there is nothing
 * to draw or the picture would pass kMaxPixels.
 */
#include "authoring/MapPicture.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "authoring/Block.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/graphics/Mesh.h"
#include "engine/graphics/Renderer.h"
#include "engine/graphics/Sprite.h"
#include "engine/graphics/Texture.h"
#include "engine/gui/Image.h"
#include "engine/gui/RectTransform.h"

namespace kz9 {
namespace {

engine::Color32 Sample(const engine::Texture2D& t, glm::vec2 uv) {
    // A coordinate of exactly 1 would land one past the edge: with a width of 64, uv.x = 1 gives
    // 64 and the clamp brings it back to 63. Coordinates outside 0 to 1 take the edge texel and do
    // not wrap.
    int x = std::clamp(static_cast<int>(std::floor(uv.x * static_cast<float>(t.width()))), 0, t.width() - 1);
    int y = std::clamp(static_cast<int>(std::floor(uv.y * static_cast<float>(t.height()))), 0, t.height() - 1);
    return t.GetPixel(x, y);
}

// Source over destination, straight alpha.
void Blend(engine::Texture2D& out, int x, int y, engine::Color32 src) {
    // Besides saving work, this keeps oa above zero: a clear source over a clear destination would
    // make mix divide by 0.
    if (src.a == 0) return;
    engine::Color32 dst = out.GetPixel(x, y);
    // b is the share of the destination that still shows. A source of alpha 51 (0.2) over an
    // opaque pixel gives b = 0.8 and oa = 1, so red 200 over red 100 becomes 40 + 80 = 120.
    float a = static_cast<float>(src.a) / 255.f, b = static_cast<float>(dst.a) / 255.f * (1 - a);
    float oa = a + b;
    auto mix = [&](std::uint8_t s, std::uint8_t d) {
        return static_cast<std::uint8_t>(std::lround((static_cast<float>(s) * a + static_cast<float>(d) * b) / oa));
    };
    out.SetPixel(x, y, {mix(src.r, dst.r), mix(src.g, dst.g), mix(src.b, dst.b), static_cast<std::uint8_t>(std::lround(oa * 255))});
}

// Pictures above this many pixels are not drawn (a 64 MiB picture).
constexpr long long kMaxPixels = 16ll << 20;

// Child names looked up under the map root, bottom layer first; reordering them changes which
// images cover which.
const char* const kLayerOrder[] = {"行走层", "装饰一层", "事件层", "装饰二层"};

}  // namespace

std::shared_ptr<engine::Texture2D> DrawBlockGrid(const Block& grid, const engine::Texture2D& palette, int cellPixels) {
    if (grid._goBlockList.empty() || grid._width <= 0 || grid.blockHeight <= 0 || cellPixels <= 0) return nullptr;
    const int rows = grid.numBlocks * grid.blockHeight;
    // The product starts as long long, so the multiplications do not overflow int before the
    // comparison. Exactly 4096 by 4096 pixels still passes.
    if (static_cast<long long>(grid._width) * cellPixels * std::min(rows, grid._height) * cellPixels > kMaxPixels) return nullptr;
    // The smaller row count wins: 3 blocks of 8 rows with a _height of 20 give 20 rows, not 24.
    auto out = std::make_shared<engine::Texture2D>(grid._width * cellPixels, std::min(rows, grid._height) * cellPixels);
    const float cell = Block::SCALE;
    for (const auto& go : grid._goBlockList) {
        if (engine::IsNil(go)) continue;
        auto filter = go->GetComponent<engine::MeshFilter>();
        if (!filter || !filter->sharedMesh) continue;
        const auto& v = filter->sharedMesh->vertices();
        const auto& uv = filter->sharedMesh->uv();
        // Vertices are relative to their chunk, so the chunk's z must be added to find the row
        // within the whole grid.
        const float offsetZ = go->transform().localPosition().z;
        for (std::size_t q = 0; q + 3 < v.size() && q + 3 < uv.size(); q += 4) {
            // Cells are centred on multiples of cell and the first vertex is the low corner, half
            // a cell before the centre. A vertex at x = 2.5 * cell therefore belongs to column 3;
            // rounding absorbs float error.
            int c = static_cast<int>(std::lround((v[q].x + cell / 2) / cell));
            int r = static_cast<int>(std::lround((v[q].z + offsetZ + cell / 2) / cell));
            const glm::vec2 A = uv[q], B = uv[q + 1], C = uv[q + 2], D = uv[q + 3];
            for (int j = 0; j < cellPixels; ++j) {
                for (int i = 0; i < cellPixels; ++i) {
                    // Pixel centres are sampled: with 4 pixels per cell, s runs from 0.125 to
                    // 0.875 and never touches the quad's edge.
                    float s = (static_cast<float>(i) + 0.5f) / static_cast<float>(cellPixels);
                    float t = (static_cast<float>(j) + 0.5f) / static_cast<float>(cellPixels);
                    // Triangles (A, C, B) and (B, C, D) meet along the diagonal from B to C.
                    glm::vec2 p = s + t <= 1 ? A + s * (B - A) + t * (C - A) : D + (1 - s) * (C - D) + (1 - t) * (B - D);
                    engine::Color32 px = Sample(palette, p);
                    // Without the clamp, an _alpha outside 0 to 1 could push the product out of
                    // the byte's range. An _alpha of 0.5 turns 255 into 128.
                    px.a = static_cast<std::uint8_t>(std::lround(static_cast<float>(px.a) * std::clamp(grid._alpha, 0.f, 1.f)));
                    // This overwrites instead of blending, so the palette's alpha reaches the
                    // picture and a later quad on the same cell replaces an earlier one.
                    out->SetPixel(c * cellPixels + i, r * cellPixels + j, px);
                }
            }
        }
    }
    return out;
}

std::shared_ptr<engine::Texture2D> DrawRoguelikeMap(const engine::GameObject& root, float pixelsPerUnit) {
    struct Item {
        glm::vec2 min, max;
        std::shared_ptr<engine::Sprite> sprite;
        engine::Color32 colour;
    };
    std::vector<Item> items;
    for (const char* name : kLayerOrder) {
        engine::Transform* layer = root.transform().Find(name);
        if (!layer) continue;
        for (engine::Transform* child : layer->children()) {
            const engine::GameObject& go = child->gameObject();
            auto image = go.GetComponent<engine::Image>();
            auto* rect = engine::RectOf(go);
            if (!image || !rect || !go.activeInHierarchy()) continue;
            glm::vec3 at = child->position();
            // The position is taken as the image's centre and sizeDelta as its full size; rotation
            // and scale do not change the rectangle.
            glm::vec2 half = rect->sizeDelta() * 0.5f;
            items.push_back({glm::vec2(at.x, at.y) - half, glm::vec2(at.x, at.y) + half, image->sprite(),
                             image->color().ToColor32()});
        }
    }
    // The negated comparison also refuses NaN, which a test for <= 0 would let through.
    if (items.empty() || !(pixelsPerUnit > 0)) return nullptr;
    glm::vec2 lo = items[0].min, hi = items[0].max;
    for (const auto& it : items) lo = glm::min(lo, it.min), hi = glm::max(hi, it.max);
    // The 2 added pixels are the margin on both sides: 10 units at 2 pixels per unit give 22
    // columns, of which the images use 1 to 20.
    const int w = static_cast<int>(std::ceil((hi.x - lo.x) * pixelsPerUnit)) + 2;
    const int h = static_cast<int>(std::ceil((hi.y - lo.y) * pixelsPerUnit)) + 2;
    if (static_cast<long long>(w) * h > kMaxPixels) return nullptr;
    auto out = std::make_shared<engine::Texture2D>(w, h);
    for (const auto& it : items) {
        int x0 = static_cast<int>(std::lround((it.min.x - lo.x) * pixelsPerUnit)) + 1;
        int y0 = static_cast<int>(std::lround((it.min.y - lo.y) * pixelsPerUnit)) + 1;
        // The end is exclusive and rounded the same way as the start, so images sharing an edge
        // neither overlap nor leave a gap.
        int x1 = static_cast<int>(std::lround((it.max.x - lo.x) * pixelsPerUnit)) + 1;
        int y1 = static_cast<int>(std::lround((it.max.y - lo.y) * pixelsPerUnit)) + 1;
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x) {
                // An image without a sprite or texture is painted as a plain rectangle of its
                // colour.
                engine::Color32 px = it.colour;
                if (it.sprite && it.sprite->texture()) {
                    // The sprite's rectangle stretched over the image's (as a simple image draws it).
                    glm::vec4 r = it.sprite->uv();
                    // The loop runs only when x1 > x0 and y1 > y0, so neither division meets a
                    // zero; an image of zero size draws nothing.
                    float s = (static_cast<float>(x - x0) + 0.5f) / static_cast<float>(x1 - x0);
                    float t = (static_cast<float>(y - y0) + 0.5f) / static_cast<float>(y1 - y0);
                    auto* tex = dynamic_cast<const engine::Texture2D*>(it.sprite->texture().get());
                    if (!tex) continue;
                    engine::Color32 sp = Sample(*tex, {r.x + s * (r.z - r.x), r.y + t * (r.w - r.y)});
                    // Integer tinting truncates: 200 * 128 / 255 gives 100, while a tint of 255
                    // leaves the channel unchanged.
                    px = {static_cast<std::uint8_t>(sp.r * it.colour.r / 255), static_cast<std::uint8_t>(sp.g * it.colour.g / 255),
                          static_cast<std::uint8_t>(sp.b * it.colour.b / 255), static_cast<std::uint8_t>(sp.a * it.colour.a / 255)};
                }
                Blend(*out, x, y, px);
            }
        }
    }
    return out;
}

}  // namespace kz9
