/*
 * Measures glyphs and packs their coverage into one atlas per font, through FreeType when a face
 * is loaded and by fixed arithmetic otherwise. Glyph and LineMetrics supply layout numbers,
 * AtlasRect the matching texture area. All three call SetSize before reading the face, because it
 * holds one pixel size at a time. Glyph and atlas results are cached by character and size in
 * mutable members, so const calls still change shared state.
 */
#include "engine/graphics/Font.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "engine/console/Console.h"
#include "engine/graphics/Texture.h"

#include <ft2build.h>
#include FT_FREETYPE_H

namespace kz9::engine {

namespace {
// Started on first use and shared by all faces; if the start throws, the static stays unset and
// the next call tries again.
FT_Library Library() {
    static FT_Library lib = [] {
        FT_Library l = nullptr;
        if (FT_Init_FreeType(&l) != 0) throw std::runtime_error("FreeType could not start");
        return l;
    }();
    return lib;
}

bool IsWide(char32_t c) {
    return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) || (c >= 0xAC00 && c <= 0xD7A3) ||
           (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
           (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x1F300 && c <= 0x1FAFF) || (c >= 0x20000 && c <= 0x3FFFD);
}
// FreeType gives these sizes in 1/64 pixel: 832 becomes 13.
float F26(long v) { return static_cast<float>(v) / 64.f; }
}  // namespace

Font::Font() { set_name("BuiltinFixed"); }

Font::~Font() {
    if (face_) FT_Done_Face(static_cast<FT_Face>(face_));
}

std::shared_ptr<Font> Font::Builtin() {
    static auto f = std::make_shared<Font>();
    return f;
}

std::shared_ptr<Font> Font::FromFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read font file " + path);
    std::ostringstream ss;
    ss << in.rdbuf();
    auto slash = path.find_last_of('/');
    std::string name = path.substr(slash == std::string::npos ? 0 : slash + 1);
    // Drops just the last extension: "fonts/ui.bold.ttf" gives "ui.bold".
    if (auto dot = name.rfind('.'); dot != std::string::npos) name.resize(dot);
    return FromMemory(name, ss.str());
}

std::shared_ptr<Font> Font::FromMemory(std::string name, std::string bytes) {
    auto f = std::make_shared<Font>();
    f->set_name(name);
    // Moved in before the face opens, because the face points into this member's storage; the
    // bytes must not change afterwards.
    f->bytes_ = std::move(bytes);
    FT_Face face = nullptr;
    if (FT_New_Memory_Face(Library(), reinterpret_cast<const FT_Byte*>(f->bytes_.data()),
                           static_cast<FT_Long>(f->bytes_.size()), 0, &face) != 0)
        throw std::runtime_error("font " + name + " is not a font FreeType can read");
    f->face_ = face;
    return f;
}

void Font::SetSize(int pixelSize) const {
    // Needs a face, so callers handle the built-in font first.
    if (currentSize_ == pixelSize) return;
    FT_Set_Pixel_Sizes(static_cast<FT_Face>(face_), 0, static_cast<FT_UInt>(pixelSize));
    currentSize_ = pixelSize;
}

bool Font::HasCharacter(char32_t c) const {
    if (!face_) return true;
    // Index 0 is FreeType's missing-glyph slot.
    return FT_Get_Char_Index(static_cast<FT_Face>(face_), c) != 0;
}

GlyphMetrics Font::Glyph(char32_t c, int pixelSize) const {
    if (pixelSize < 1) pixelSize = 1;
    const float size = static_cast<float>(pixelSize);
    if (!face_) {
        // At size 20, 'A' advances 10 and a wide character 20. The box top is 16 above the
        // baseline and its height 20, so it reaches 4 below, matching LineMetrics. A space
        // advances but has no box.
        float w = size * (IsWide(c) ? 1.f : 0.5f);
        if (c == U'\n' || c == U'\r') return {0, 0, 0, 0, 0};
        return {w, 0, size * 0.8f, c == U' ' ? 0.f : w, c == U' ' ? 0.f : size};
    }
    auto key = std::make_pair(c, pixelSize);
    if (auto it = cache_.find(key); it != cache_.end()) return it->second;
    SetSize(pixelSize);
    auto face = static_cast<FT_Face>(face_);
    GlyphMetrics g;
    // Metrics need no bitmap. Hinting is off here and in AtlasRect, so layout and picture agree.
    if (FT_Load_Char(face, c, FT_LOAD_NO_BITMAP | FT_LOAD_NO_HINTING) == 0) {
        const auto& m = face->glyph->metrics;
        g = {F26(face->glyph->advance.x), F26(m.horiBearingX), F26(m.horiBearingY), F26(m.width), F26(m.height)};
    }
    // A failed load is cached too, as all zeros.
    cache_.emplace(key, g);
    return g;
}

FontLineMetrics Font::LineMetrics(int pixelSize) const {
    if (pixelSize < 1) pixelSize = 1;
    const float size = static_cast<float>(pixelSize);
    if (!face_) return {size * 0.8f, size * 0.2f, size};
    SetSize(pixelSize);
    const auto& m = static_cast<FT_Face>(face_)->size->metrics;
    // FreeType's descender is negative below the baseline; the sign is turned to keep descent
    // positive.
    return {F26(m.ascender), -F26(m.descender), F26(m.height)};
}

const std::shared_ptr<Texture2D>& Font::atlas() const {
    if (!atlas_) {
        atlas_ = std::make_shared<Texture2D>(kAtlasSize, kAtlasSize);
        atlas_->set_name(name() + " atlas");
        // A solid block at the origin: the built-in font's glyphs, and a safe texel for empty ones.
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x) atlas_->SetPixel(x, y, {255, 255, 255, 255});
        // Packing starts one texel clear of the 4x4 block, and the row height keeps the next row
        // below it.
        penX_ = 5;
        rowHeight_ = 4;
    }
    return atlas_;
}

glm::vec4 Font::AtlasRect(char32_t c, int pixelSize) const {
    const float n = static_cast<float>(kAtlasSize);
    // Stays one texel inside the white block, so filtering at the edges picks up no neighbour.
    const glm::vec4 block{1.f / n, 1.f / n, 3.f / n, 3.f / n};
    // Called for its side effect: the texture and the starting pen must exist before packing.
    atlas();
    if (!face_) return block;
    if (pixelSize < 1) pixelSize = 1;
    auto key = std::make_pair(c, pixelSize);
    if (auto it = atlasRects_.find(key); it != atlasRects_.end()) return it->second;
    SetSize(pixelSize);
    auto face = static_cast<FT_Face>(face_);
    glm::vec4 rect{0};
    if (FT_Load_Char(face, c, FT_LOAD_RENDER | FT_LOAD_NO_HINTING) == 0) {
        const FT_Bitmap& bm = face->glyph->bitmap;
        const int w = static_cast<int>(bm.width), h = static_cast<int>(bm.rows);
        // One spare column is counted: at pen 1015 a width of 8 just fits, while 10 starts a new
        // row.
        if (penX_ + w + 1 > kAtlasSize) {
            penX_ = 0;
            penY_ += rowHeight_ + 1;
            rowHeight_ = 0;
        }
        if (w > 0 && h > 0 && bm.pixel_mode == FT_PIXEL_MODE_GRAY && penY_ + h <= kAtlasSize && w <= kAtlasSize) {
            auto& px = atlas_->mutableRawData();
            for (int r = 0; r < h; ++r) {
                // Rows are stepped by pitch, which can differ from the width.
                const unsigned char* src = bm.buffer + static_cast<std::ptrdiff_t>(r) * bm.pitch;
                // With penY_ 5 and h 10, source row 0 lands on y 14 and row 9 on y 5.
                const int y = penY_ + h - 1 - r;  // the atlas keeps rows bottom-up
                for (int x = 0; x < w; ++x) {
                    std::uint8_t* p = px.data() + (static_cast<std::size_t>(y) * kAtlasSize + penX_ + x) * 4;
                    p[0] = p[1] = p[2] = 255;
                    p[3] = src[x];
                }
            }
            rect = {penX_ / n, penY_ / n, (penX_ + w) / n, (penY_ + h) / n};
            penX_ += w + 1;
            rowHeight_ = std::max(rowHeight_, h);
        } else if (w > 0 && h > 0 && !atlasFull_) {
            atlasFull_ = true;
            Console::Warning("the glyph atlas of font " + name() + " is full; further glyphs draw empty");
        }
    }
    // Empty results are kept as well, so a glyph that found no room is not tried again.
    atlasRects_.emplace(key, rect);
    return rect;
}

}  // namespace kz9::engine
