#pragma once
// A font for UI texts. Backed by a FreeType face (from a font file or the bytes of a font asset), or,
// with no face, by the built-in fixed-metric font: every glyph is half the font size wide (full size
// for wide East Asian characters), ascent 0.8 and descent 0.2 of the size.
#include <map>
#include <memory>
#include <string>
#include <utility>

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

private:
    void SetSize(int pixelSize) const;
    std::string bytes_;  // FreeType reads the face from here for its whole life
    void* face_ = nullptr;
    mutable int currentSize_ = 0;
    mutable std::map<std::pair<char32_t, int>, GlyphMetrics> cache_;
};

}  // namespace kz9::engine
