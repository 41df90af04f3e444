#pragma once
// A font for UI texts. Backed by a FreeType face (from a font file or the bytes of a font asset), or,
// with no face, by the built-in fixed-metric font: every glyph is half the font size wide (full size
// for wide East Asian characters), ascent 0.8 and descent 0.2 of the size.
#include <map>
#include <memory>
#include <string>
#include <utility>

#include <glm/vec4.hpp>

#include "engine/core/Object.h"

namespace kz9::engine {

struct GlyphMetrics {
    float advance = 0;    // pen advance
    float bearingX = 0;   // left edge from the pen
    float bearingY = 0;   // top edge above the baseline
    float width = 0;
    float height = 0;
};

struct FontLineMetrics {
    float ascent = 0;     // above the baseline
    float descent = 0;    // below the baseline (positive)
    float lineHeight = 0; // baseline to baseline
};

class Texture2D;

class Font : public Object {
public:
    Font();  // the built-in font
    ~Font() override;
    std::string TypeName() const override { return "Font"; }

    static std::shared_ptr<Font> Builtin();
    // Throws std::runtime_error naming the source when FreeType cannot open it.
    static std::shared_ptr<Font> FromFile(const std::string& path);
    static std::shared_ptr<Font> FromMemory(std::string name, std::string bytes);

    bool isBuiltin() const { return face_ == nullptr; }
    bool HasCharacter(char32_t c) const;
    GlyphMetrics Glyph(char32_t c, int pixelSize) const;
    FontLineMetrics LineMetrics(int pixelSize) const;

    // The glyph atlas texts draw from: white with the glyph coverage as alpha. AtlasRect rasterises
    // the glyph on first use and gives its (u min, v min, u max, v max); the built-in font draws
    // every glyph as a solid box. A full atlas gives an empty rect (and one warning).
    const std::shared_ptr<Texture2D>& atlas() const;
    glm::vec4 AtlasRect(char32_t c, int pixelSize) const;
    static constexpr int kAtlasSize = 1024;

private:
    void SetSize(int pixelSize) const;
    std::string bytes_;  // FreeType reads the face from here for its whole life
    void* face_ = nullptr;
    mutable int currentSize_ = 0;
    mutable std::map<std::pair<char32_t, int>, GlyphMetrics> cache_;
    mutable std::shared_ptr<Texture2D> atlas_;
    mutable std::map<std::pair<char32_t, int>, glm::vec4> atlasRects_;
    mutable int penX_ = 0, penY_ = 0, rowHeight_ = 0;
    mutable bool atlasFull_ = false;
};

}  // namespace kz9::engine
