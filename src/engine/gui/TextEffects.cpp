/*
 * Reworks the vertices of a mesh that is already built, either in place or, for the outline, as a
 * new triangle list. The column and spacing effects find a character at its index times four, so
 * they need the quads as the text laid them out, before anything reorders or duplicates vertices.
 * The gradient reads positions and writes colours, so it follows whatever moved the vertices
 * before it.
 */
#include "engine/gui/TextEffects.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/core/Diagnostics.h"
#include "engine/core/GameObject.h"
#include "engine/gui/Graphic.h"
#include "engine/gui/RectTransform.h"
#include "engine/gui/Text.h"

namespace kz9::engine {

void TextVertical::ModifyMesh(VertexHelper& vh) {
    if (!isActiveAndEnabled()) return;
    auto text = gameObject().GetComponent<Text>();
    auto* rt = RectOf(gameObject());
    if (!text || !rt) return;
    const auto fontSize = static_cast<float>(text->fontSize());
    lineSpacing = text->lineSpacing() * fontSize;
    textSpacing = spacing * fontSize;
    const float d = textDir == TextDir::从左到右 ? 1.f : -1.f;
    const glm::vec2 size = rt->sizeDelta(), pivot = rt->pivot();
    // Centre of the first column, relative to the pivot: half a character inside the starting
    // edge. With width 100, pivot 0.5 and font size 20, right to left starts at 50 - 10 = 40, and
    // at line spacing 1 the next column lies at 20.
    xOffset = size.x * ((textDir == TextDir::从左到右 ? 0.f : 1.f) - pivot.x) + fontSize * 0.5f * d;
    yOffset = size.y * (1.f - pivot.y) - fontSize * 0.5f;

    // The generator gives character c the quad at vertices 4c..4c+3 (tags removed, spaces and line
    // breaks kept), and none to characters cut off by truncation; quads another effect removed are
    // skipped rather than read past the end.
    const TextGenerator& layout = text->layoutOfLastBuild();
    const auto& lines = layout.lines();
    const int visible = layout.characterCountVisible();
    auto& verts = vh.mesh().vertices;
    for (std::size_t L = 0; L < lines.size(); ++L) {
        const int first = lines[L].startCharIdx;
        const int end = std::min(L + 1 < lines.size() ? lines[L + 1].startCharIdx : visible, visible);
        for (int c = first; c < end; ++c) {
            const std::size_t v0 = 4 * static_cast<std::size_t>(c);
            if (c < 0 || v0 + 3 >= verts.size()) break;
            // Vertices 0 and 2 are opposite corners. All four move by the same offset, so the
            // glyph keeps its shape.
            const glm::vec3 centre = (verts[v0].position + verts[v0 + 2].position) * 0.5f;
            const glm::vec3 target{xOffset + lineSpacing * static_cast<float>(L) * d,
                                   yOffset - textSpacing * static_cast<float>(c - first), 0};
            for (std::size_t k = 0; k < 4; ++k) verts[v0 + k].position += target - centre;
        }
    }
}

void TextGradient::SetTopColor(Color32 c) {
    topColor_ = c;
    if (auto g = graphic()) g->SetVerticesDirty();
}
void TextGradient::SetBottomColor(Color32 c) {
    bottomColor_ = c;
    if (auto g = graphic()) g->SetVerticesDirty();
}

void TextGradient::ModifyMesh(VertexHelper& vh) {
    if (!isActiveAndEnabled()) return;
    auto& verts = vh.mesh().vertices;
    if (verts.empty()) return;
    auto [lo, hi] = std::minmax_element(verts.begin(), verts.end(),
                                        [](const UIVertex& a, const UIVertex& b) { return a.position.y < b.position.y; });
    // With vertices from 10 to 30, one at 15 gets a quarter of the way to the top colour. The old
    // colour is replaced, alpha included.
    const float bottom = lo->position.y, range = hi->position.y - bottom;
    // A flat mesh has no range: it takes the top colour.
    for (auto& v : verts) v.color = Color32::Lerp(bottomColor_, topColor_, range > 0 ? (v.position.y - bottom) / range : 1.f);
}

void CustomOutline::ModifyMesh(VertexHelper& vh) {
    if (!isActiveAndEnabled() || vh.currentVertCount() == 0) return;
    vh.GetUIVertexStream(stream_);
    if (stream_.empty()) return;
    float ax = std::fabs(effectDistance.x), ay = std::fabs(effectDistance.y);
    // NaN has no integer value, so it becomes 0 before steps converts it.
    if (std::isnan(ax) || std::isnan(ay)) {
        diagnostics::Warning("CustomOutline: the effect distance is not a number; no outline drawn");
        ax = std::isnan(ax) ? 0.f : ax;
        ay = std::isnan(ay) ? 0.f : ay;
    }
    // No more copies than fit in the vertex budget, so the loop bounds stay small whatever the distance.
    const std::size_t budget = kMaxVertices / stream_.size();
    const auto steps = [&](float a) {
        // Capped while still a double, since a huge or infinite distance would not fit the
        // integer.
        return static_cast<std::int64_t>(std::min<double>(std::ceil(static_cast<double>(a)), static_cast<double>(budget)));
    };
    const std::int64_t nx = steps(ax), ny = steps(ay);
    // The grid includes its centre cell, which stands for the text itself: distance 1, 1 gives 3 x
    // 3, so eight copies and the original.
    const double wanted = static_cast<double>(2 * nx + 1) * static_cast<double>(2 * ny + 1);
    const bool capped = wanted * static_cast<double>(stream_.size()) > static_cast<double>(kMaxVertices);
    if (capped)
        diagnostics::Warning("CustomOutline: " + std::to_string(static_cast<long long>(wanted)) + " copies of " +
                             std::to_string(stream_.size()) + " vertices exceed " + std::to_string(kMaxVertices) +
                             "; the outline is cut short");

    const Color32 effect = effectColor.ToColor32();
    out_.clear();
    std::size_t copies = 0;
    // One place in the budget is held back for the original. At 600 vertices the budget is 108, so
    // at most 107 copies are made.
    for (std::int64_t i = -nx; i <= nx && copies + 1 < budget; ++i) {
        for (std::int64_t j = -ny; j <= ny && copies + 1 < budget; ++j) {
            // Whole steps are pulled back to the exact distance: 1.5 gives -1.5, -1, 0, 1 and 1.5.
            const float ox = std::clamp(static_cast<float>(i), -ax, ax), oy = std::clamp(static_cast<float>(j), -ay, ay);
            if (ox == 0 && oy == 0) continue;
            for (const auto& v : stream_) {
                UIVertex c = v;
                c.position.x += ox;
                c.position.y += oy;
                c.color = effect;
                // Multiplies all four channels, not alpha alone: 128 by 128 becomes 64.
                if (useGraphicAlpha)
                    c.color = {static_cast<std::uint8_t>(effect.r * v.color.r / 255), static_cast<std::uint8_t>(effect.g * v.color.g / 255),
                               static_cast<std::uint8_t>(effect.b * v.color.b / 255), static_cast<std::uint8_t>(effect.a * v.color.a / 255)};
                out_.push_back(c);
            }
            ++copies;
        }
    }
    // The text itself last, drawn on top of its copies.
    out_.insert(out_.end(), stream_.begin(), stream_.end());
    vh.AddUIVertexTriangleStream(out_);
}

void TextSpacing::ModifyMesh(VertexHelper& vh) {
    if (!isActiveAndEnabled()) return;
    // Quad c is character c (see TextVertical); a partial quad at the end is left alone.
    auto& verts = vh.mesh().vertices;
    // Starts at 1 because the first quad does not move. The index runs on across lines, so with
    // spacing 2 a line starting at character 10 is already shifted by 20.
    for (std::size_t c = 1; 4 * c + 3 < verts.size(); ++c)
        for (std::size_t k = 0; k < 4; ++k) verts[4 * c + k].position.x += _textSpacing * static_cast<float>(c);
}

}  // namespace kz9::engine
