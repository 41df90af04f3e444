/*
 * Turns UTF-8 text with optional tags into positioned quads. Populate runs in stages: parse into
 * characters with their own colour and size, break them into spans by advance width, measure the
 * spans and drop those that do not fit, then place the glyphs from the aligned top. Indices count
 * parsed characters throughout, so character k owns vertices 4k to 4k + 3; this holds because the
 * spans are adjacent and start at 0. The preferred sizes run the same stages on a temporary
 * generator.
 */
#include "engine/gui/TextGenerator.h"

#include <algorithm>
#include <charconv>

#include "engine/graphics/Font.h"

namespace kz9::engine {

// Malformed input does not stop the decoding: a bad byte yields U+FFFD and the scan resumes at the
// very next byte, so a valid character after it survives.
std::u32string DecodeUtf8(const std::string& s) {
    std::u32string out;
    out.reserve(s.size());
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const std::size_t n = s.size();
    for (std::size_t i = 0; i < n;) {
        unsigned char b = p[i];
        int len = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
        char32_t c = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
        bool ok = len > 0 && i + len <= n;
        for (int k = 1; ok && k < len; ++k) {
            if ((p[i + k] & 0xC0) != 0x80) ok = false;
            else c = (c << 6) | (p[i + k] & 0x3F);
        }
        // Rejects code points written longer than needed, values past the Unicode range and
        // surrogates; the bytes C0 80 would otherwise decode to 0.
        if (ok && ((len == 2 && c < 0x80) || (len == 3 && c < 0x800) || (len == 4 && (c < 0x10000 || c > 0x10FFFF)) ||
                   (c >= 0xD800 && c <= 0xDFFF)))
            ok = false;
        if (!ok) { out.push_back(0xFFFD); ++i; continue; }
        out.push_back(c);
        i += static_cast<std::size_t>(len);
    }
    return out;
}

void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) out += static_cast<char>(c);
    else if (c < 0x800) { out += static_cast<char>(0xC0 | (c >> 6)); out += static_cast<char>(0x80 | (c & 0x3F)); }
    else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

std::string EncodeUtf8(const std::u32string& s) {
    std::string out;
    for (char32_t c : s) AppendUtf8(out, c);
    return out;
}

namespace {

struct StyledChar {
    char32_t c;
    Color color;
    int size;
};

// Recognises one tag at text[i] ('<'); returns its length, 0 when it is no tag we know.
std::size_t ParseTag(const std::u32string& t, std::size_t i, std::vector<Color>& colors, std::vector<int>& sizes,
                     int& bold, int& italic) {
    std::size_t close = t.find(U'>', i);
    if (close == std::u32string::npos) return 0;
    std::string body;
    for (std::size_t k = i + 1; k < close; ++k) {
        if (t[k] > 0x7F) return 0;
        body += static_cast<char>(t[k]);
    }
    std::size_t len = close - i + 1;
    if (body == "b") { ++bold; return len; }
    if (body == "/b") { if (bold == 0) return 0; --bold; return len; }
    if (body == "i") { ++italic; return len; }
    if (body == "/i") { if (italic == 0) return 0; --italic; return len; }
    // The bottom entry is the base colour from the settings. It is not popped, so Parse can read
    // back() at any time; an unmatched closing tag stays visible as text.
    if (body == "/color") { if (colors.size() <= 1) return 0; colors.pop_back(); return len; }
    if (body == "/size") { if (sizes.size() <= 1) return 0; sizes.pop_back(); return len; }
    if (body.rfind("color=", 0) == 0) {
        std::string v = body.substr(6);
        if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) v = v.substr(1, v.size() - 2);
        auto c = ParseHtmlColor(v);
        if (!c) return 0;
        colors.push_back(*c);
        return len;
    }
    if (body.rfind("size=", 0) == 0) {
        int v = 0;
        auto s = body.substr(5);
        auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
        // The number must fill the whole value: size=20px, zero, negative and overflowing sizes
        // are not taken as tags.
        if (ec != std::errc() || p != s.data() + s.size() || v <= 0) return 0;
        sizes.push_back(v);
        return len;
    }
    return 0;
}

std::vector<StyledChar> Parse(const std::string& utf8, const TextGenerationSettings& s) {
    std::u32string t = DecodeUtf8(utf8);
    std::vector<StyledChar> out;
    out.reserve(t.size());
    std::vector<Color> colors{s.color};
    std::vector<int> sizes{s.fontSize};
    int bold = 0, italic = 0;
    for (std::size_t i = 0; i < t.size();) {
        if (s.richText && t[i] == U'<') {
            // When no tag is recognised the '<' falls through and becomes an ordinary character.
            if (std::size_t n = ParseTag(t, i, colors, sizes, bold, italic)) { i += n; continue; }
        }
        if (t[i] == U'\r' && i + 1 < t.size() && t[i + 1] == U'\n') { ++i; continue; }  // CRLF is one break
        char32_t c = t[i] == U'\r' ? U'\n' : t[i];
        out.push_back({c, colors.back(), sizes.back()});
        ++i;
    }
    return out;
}

// Kana and the common ideographs lie in this range; Hangul syllables and full-width forms do not,
// so they wrap like Latin letters.
bool IsCjk(char32_t c) { return c >= 0x2E80 && c <= 0x9FFF; }

}  // namespace

void TextGenerator::Populate(const std::string& utf8, const TextGenerationSettings& s) {
    // Cleared before the early return below, so a reused generator holds nothing after an empty
    // text.
    verts_.clear();
    lines_.clear();
    chars_.clear();
    display_.clear();
    visible_ = 0;
    maxLineWidth_ = 0;
    totalHeight_ = 0;
    const Font& font = s.font ? *s.font : *Font::Builtin();
    auto chars = Parse(utf8, s);
    for (auto& c : chars) display_.push_back(c.c);
    const std::size_t n = chars.size();
    if (n == 0) return;

    std::vector<float> adv(n);
    for (std::size_t i = 0; i < n; ++i) adv[i] = chars[i].c == U'\n' ? 0.f : font.Glyph(chars[i].c, chars[i].size).advance;

    // Line breaking: each line is [start, end); a break opportunity is after a space or around CJK.
    const bool wrap = s.horizontalOverflow == HorizontalWrapMode::Wrap;
    const float width = s.generationExtents.x;
    std::vector<std::pair<std::size_t, std::size_t>> spans;
    std::size_t start = 0;
    float x = 0;
    std::size_t lastBreak = 0;  // index where a new line may begin, 0 = none in this line
    for (std::size_t i = 0; i < n; ++i) {
        char32_t c = chars[i].c;
        if (c == U'\n') {
            spans.emplace_back(start, i + 1);
            start = i + 1; x = 0; lastBreak = 0;
            continue;
        }
        // Spaces may hang over the edge, and i > start keeps at least one character on a line
        // however narrow the box is. With width 50 and advances of 10, "abc defg" overflows at e;
        // the last break is 4, so d moves to the new line and x restarts at 10.
        if (wrap && c != U' ' && i > start && x + adv[i] > width + 0.001f) {
            std::size_t brk = (lastBreak > start) ? lastBreak : i;
            if (IsCjk(c)) brk = i;
            spans.emplace_back(start, brk);
            start = brk;
            x = 0;
            // Characters carried over to the new line were already passed by the loop, so their
            // advances are added again.
            for (std::size_t k = start; k < i; ++k) x += adv[k];
            lastBreak = 0;
        }
        x += adv[i];
        if (c == U' ' || IsCjk(c)) lastBreak = i + 1;
        if (i + 1 < n && IsCjk(chars[i + 1].c)) lastBreak = i + 1;
    }
    // A final line break opens an empty last line: two letters and a break give [0, 3) and [3, 3).
    if (start < n || spans.empty() || chars[n - 1].c == U'\n') spans.emplace_back(start, n);

    // Line metrics and vertical truncation.
    struct LineBox { std::size_t start, end; float width, height, ascent; };
    std::vector<LineBox> boxes;
    float total = 0;
    for (auto [a, b] : spans) {
        int size = s.fontSize;
        // The largest character sets the line height, with the base size as the minimum, so an
        // empty line has a height too.
        for (std::size_t k = a; k < b; ++k) size = std::max(size, chars[k].size);
        auto m = font.LineMetrics(size);
        float w = 0, trimmed = 0;
        for (std::size_t k = a; k < b; ++k) {
            w += adv[k];
            // Trailing spaces do not count for alignment or the preferred width; spaces between
            // words do.
            if (chars[k].c != U' ' && chars[k].c != U'\n') trimmed = w;
        }
        float h = m.lineHeight * s.lineSpacing;
        // Stops at the first line that does not fit: at height 50, lines of 20 leave two.
        if (s.verticalOverflow == VerticalWrapMode::Truncate && total + h > s.generationExtents.y + 0.001f) break;
        boxes.push_back({a, b, trimmed, h, m.ascent});
        total += h;
        maxLineWidth_ = std::max(maxLineWidth_, trimmed);
    }
    totalHeight_ = total;

    const glm::vec2 ext = s.generationExtents;
    const float left = -s.pivot.x * ext.x;
    const float top = (1.f - s.pivot.y) * ext.y;
    const int anchor = static_cast<int>(s.textAnchor);
    // Reads the anchor as a three by three grid, row by row: 4 gives column 1, row 1, the centre.
    // TextAnchor must keep this numbering.
    const int col = anchor % 3, row = anchor / 3;
    float y = top - (row == 0 ? 0.f : row == 1 ? (ext.y - total) * 0.5f : ext.y - total);

    chars_.resize(n);
    for (auto& box : boxes) {
        // The last value is the part of the height added by line spacing: 30 at spacing 1.5 gives
        // 30 - 20 = 10.
        lines_.push_back({static_cast<int>(box.start), box.height, y, box.height - box.height / std::max(s.lineSpacing, 0.0001f)});
        float pen = left + (col == 0 ? 0.f : col == 1 ? (ext.x - box.width) * 0.5f : ext.x - box.width);
        float baseline = y - box.ascent * s.lineSpacing;
        for (std::size_t k = box.start; k < box.end; ++k) {
            // A line break has no glyph but still gets a quad of zero size, which keeps vertex and
            // character indices in step.
            GlyphMetrics g = chars[k].c == U'\n' ? GlyphMetrics{} : font.Glyph(chars[k].c, chars[k].size);
            chars_[k] = {{pen, baseline}, adv[k]};
            Color32 c = chars[k].color.ToColor32();
            float x0 = pen + g.bearingX, x1 = x0 + g.width, y0 = baseline + g.bearingY, y1 = y0 - g.height;
            UIVertex v;
            v.color = c;
            // Where the glyph lies in the font's atlas; the canvas drawer maps uv0 into it.
            if (g.width > 0 && g.height > 0) v.uv1 = font.AtlasRect(chars[k].c, chars[k].size);
            // Corners run clockwise from the top left; code that takes vertices 0 and 2 as
            // opposite corners relies on it.
            v.position = {x0, y0, 0}; v.uv0 = {0, 1, 0, 0}; verts_.push_back(v);
            v.position = {x1, y0, 0}; v.uv0 = {1, 1, 0, 0}; verts_.push_back(v);
            v.position = {x1, y1, 0}; v.uv0 = {1, 0, 0, 0}; verts_.push_back(v);
            v.position = {x0, y1, 0}; v.uv0 = {0, 0, 0, 0}; verts_.push_back(v);
            pen += adv[k];
        }
        y -= box.height;
        visible_ = static_cast<int>(box.end);
    }
}

float TextGenerator::GetPreferredWidth(const std::string& utf8, TextGenerationSettings s) {
    s.horizontalOverflow = HorizontalWrapMode::Overflow;
    s.verticalOverflow = VerticalWrapMode::Overflow;
    TextGenerator g;
    g.Populate(utf8, s);
    return g.maxLineWidth();
}

// The horizontal mode is kept, so under Wrap the given width decides the number of lines.
float TextGenerator::GetPreferredHeight(const std::string& utf8, TextGenerationSettings s) {
    s.verticalOverflow = VerticalWrapMode::Overflow;
    TextGenerator g;
    g.Populate(utf8, s);
    return g.totalHeight();
}

}  // namespace kz9::engine
