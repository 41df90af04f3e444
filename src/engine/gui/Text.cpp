/*
 * Holds the text properties and passes them to the text generator, whose vertices become the mesh
 * four at a time. Setters mark the graphic dirty only on a real change; the layout happens in
 * OnPopulateMesh, which keeps the generator's result in generator_. The preferred sizes run a
 * separate layout and leave generator_ alone.
 */
#include "engine/gui/Text.h"

#include "engine/graphics/Font.h"
#include "engine/gui/RectTransform.h"

namespace kz9::engine {

namespace {
// Stores the value and returns true only when it differs, so setting the same value again marks
// nothing dirty.
template <class T>
bool Assign(T& field, T value) {
    if (field == value) return false;
    field = std::move(value);
    return true;
}
}  // namespace

void Text::set_text(std::string t) { if (Assign(text_, std::move(t))) SetVerticesDirty(); }
void Text::set_font(std::shared_ptr<Font> f) { if (Assign(font_, std::move(f))) SetAllDirty(); }
void Text::set_fontSize(int s) { if (Assign(fontSize_, s < 1 ? 1 : s)) SetVerticesDirty(); }
void Text::set_lineSpacing(float s) { if (Assign(lineSpacing_, s)) SetVerticesDirty(); }
void Text::set_alignment(TextAnchor a) { if (Assign(alignment_, a)) SetVerticesDirty(); }
void Text::set_supportRichText(bool on) { if (Assign(richText_, on)) SetVerticesDirty(); }
void Text::set_horizontalOverflow(HorizontalWrapMode m) { if (Assign(hOverflow_, m)) SetVerticesDirty(); }
void Text::set_verticalOverflow(VerticalWrapMode m) { if (Assign(vOverflow_, m)) SetVerticesDirty(); }
void Text::set_fontStyle(FontStyle s) { if (Assign(fontStyle_, s)) SetVerticesDirty(); }

TextGenerationSettings Text::GetGenerationSettings(glm::vec2 extents) const {
    TextGenerationSettings s;
    s.font = font_;
    s.fontSize = fontSize_;
    s.lineSpacing = lineSpacing_;
    s.richText = richText_;
    s.textAnchor = alignment_;
    s.horizontalOverflow = hOverflow_;
    s.verticalOverflow = vOverflow_;
    s.fontStyle = fontStyle_;
    s.color = color();
    s.generationExtents = extents;
    if (auto* rt = rectTransform()) s.pivot = rt->pivot();
    return s;
}

const TextGenerator& Text::cachedTextGenerator() {
    mesh();
    return generator_;
}

void Text::OnPopulateMesh(VertexHelper& vh) {
    vh.Clear();
    auto* rt = rectTransform();
    glm::vec2 size = rt ? rt->rect().size() : glm::vec2(0);
    generator_.Populate(text_, GetGenerationSettings(size));
    const auto& v = generator_.verts();
    for (std::size_t i = 0; i + 3 < v.size(); i += 4) {
        UIVertex quad[4] = {v[i], v[i + 1], v[i + 2], v[i + 3]};
        vh.AddUIVertexQuad(quad);
    }
}

float Text::preferredWidth() const {
    // The extents can be zero because the generator turns off wrapping and truncation for this
    // measurement.
    return TextGenerator::GetPreferredWidth(text_, GetGenerationSettings({0, 0}));
}

float Text::preferredHeight() const {
    auto* rt = rectTransform();
    glm::vec2 size = rt ? rt->rect().size() : glm::vec2(0);
    // The height depends on where lines wrap, so the current width goes in; the zero height does
    // not matter because truncation is off for this measurement.
    return TextGenerator::GetPreferredHeight(text_, GetGenerationSettings({size.x, 0}));
}

void Text::SetNativeSize() {
    if (auto* rt = rectTransform()) {
        // Width first: preferredHeight reads the rectangle's width and would otherwise count the
        // lines for the old one.
        rt->SetSizeWithCurrentAnchors(RectTransform::Axis::Horizontal, preferredWidth());
        rt->SetSizeWithCurrentAnchors(RectTransform::Axis::Vertical, preferredHeight());
    }
}

}  // namespace kz9::engine
