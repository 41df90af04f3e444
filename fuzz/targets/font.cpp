// Font files from archives, through FreeType: metrics and glyphs at a few sizes.
#include <stdexcept>
#include <string>

#include "FuzzTarget.h"
#include "engine/graphics/Font.h"

KZ9_FUZZ_TARGET(font) {
    std::shared_ptr<kz9::engine::Font> font;
    try {
        font = kz9::engine::Font::FromMemory("fuzz", std::string(kz9::fuzz::Text(data, size)));
    } catch (const std::runtime_error&) {
        return;
    }
    for (int px : {1, 14, 64}) {
        font->LineMetrics(px);
        for (char32_t c : {U'A', U'g', U' ', U'\u4e2d', U'\U0001F600'})
            if (font->HasCharacter(c)) font->Glyph(c, px);
    }
}
