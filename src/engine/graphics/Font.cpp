#include "engine/graphics/Font.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

#include <ft2build.h>
#include FT_FREETYPE_H

namespace kz9::engine {

namespace {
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
    if (auto dot = name.rfind('.'); dot != std::string::npos) name.resize(dot);
    return FromMemory(name, ss.str());
}

std::shared_ptr<Font> Font::FromMemory(std::string name, std::string bytes) {
    auto f = std::make_shared<Font>();
    f->set_name(name);
    f->bytes_ = std::move(bytes);
    FT_Face face = nullptr;
    if (FT_New_Memory_Face(Library(), reinterpret_cast<const FT_Byte*>(f->bytes_.data()),
                           static_cast<FT_Long>(f->bytes_.size()), 0, &face) != 0)
        throw std::runtime_error("font " + name + " is not a font FreeType can read");
    f->face_ = face;
    return f;
}

void Font::SetSize(int pixelSize) const {
    if (currentSize_ == pixelSize) return;
    FT_Set_Pixel_Sizes(static_cast<FT_Face>(face_), 0, static_cast<FT_UInt>(pixelSize));
    currentSize_ = pixelSize;
}

bool Font::HasCharacter(char32_t c) const {
    if (!face_) return true;
    return FT_Get_Char_Index(static_cast<FT_Face>(face_), c) != 0;
}

GlyphMetrics Font::Glyph(char32_t c, int pixelSize) const {
    if (pixelSize < 1) pixelSize = 1;
    const float size = static_cast<float>(pixelSize);
    if (!face_) {
        float w = size * (IsWide(c) ? 1.f : 0.5f);
        if (c == U'\n' || c == U'\r') return {0, 0, 0, 0, 0};
        return {w, 0, size * 0.8f, c == U' ' ? 0.f : w, c == U' ' ? 0.f : size};
    }
    auto key = std::make_pair(c, pixelSize);
    if (auto it = cache_.find(key); it != cache_.end()) return it->second;
    SetSize(pixelSize);
    auto face = static_cast<FT_Face>(face_);
    GlyphMetrics g;
    if (FT_Load_Char(face, c, FT_LOAD_NO_BITMAP | FT_LOAD_NO_HINTING) == 0) {
        const auto& m = face->glyph->metrics;
        g = {F26(face->glyph->advance.x), F26(m.horiBearingX), F26(m.horiBearingY), F26(m.width), F26(m.height)};
    }
    cache_.emplace(key, g);
    return g;
}

FontLineMetrics Font::LineMetrics(int pixelSize) const {
    if (pixelSize < 1) pixelSize = 1;
    const float size = static_cast<float>(pixelSize);
    if (!face_) return {size * 0.8f, size * 0.2f, size};
    SetSize(pixelSize);
    const auto& m = static_cast<FT_Face>(face_)->size->metrics;
    return {F26(m.ascender), -F26(m.descender), F26(m.height)};
}

}  // namespace kz9::engine
