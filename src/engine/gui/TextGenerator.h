#pragma once
// Lays a text out for a rectangle: rich-text tags (b, i, color, size) when enabled, line breaks,
// word wrapping, vertical truncation and alignment. Every visible character becomes one quad of four
// vertices (top-left, top-right, bottom-right, bottom-left), character c at vertices 4c..4c+3;
// character indices count the characters of the text with its tags removed, line breaks included.
#include <boost/describe/enum.hpp>
#include <memory>
#include <string>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/core/Color.h"
#include "engine/gui/VertexHelper.h"

namespace kz9::engine {

class Font;

enum class TextAnchor {
    UpperLeft = 0, UpperCenter, UpperRight, MiddleLeft, MiddleCenter, MiddleRight, LowerLeft, LowerCenter, LowerRight
};
enum class HorizontalWrapMode { Wrap = 0, Overflow = 1 };
enum class VerticalWrapMode { Truncate = 0, Overflow = 1 };
enum class FontStyle { Normal = 0, Bold = 1, Italic = 2, BoldAndItalic = 3 };

struct TextGenerationSettings {
    std::shared_ptr<Font> font;  // the built-in font when empty
    int fontSize = 14;
    float lineSpacing = 1.f;
    bool richText = true;
    TextAnchor textAnchor = TextAnchor::UpperLeft;
    HorizontalWrapMode horizontalOverflow = HorizontalWrapMode::Wrap;
    VerticalWrapMode verticalOverflow = VerticalWrapMode::Truncate;
    FontStyle fontStyle = FontStyle::Normal;
    Color color = Color::white();
    glm::vec2 generationExtents{100, 100};
    glm::vec2 pivot{0.5f, 0.5f};
};

struct UILineInfo {
    int startCharIdx = 0;
    float height = 0;   // line height, spacing included
    float topY = 0;     // top of the line in the rectangle's space
    float leading = 0;  // extra space from the line spacing
};

struct UICharInfo {
    glm::vec2 cursorPos{0};  // pen position on the baseline
    float charWidth = 0;     // advance
};

class TextGenerator {
public:
    // Lays the text out; always succeeds (an empty text gives no lines).
    void Populate(const std::string& utf8, const TextGenerationSettings& settings);

    const std::vector<UIVertex>& verts() const { return verts_; }
    const std::vector<UILineInfo>& lines() const { return lines_; }
    const std::vector<UICharInfo>& characters() const { return chars_; }
    int characterCount() const { return static_cast<int>(chars_.size()); }
    int characterCountVisible() const { return visible_; }
    int lineCount() const { return static_cast<int>(lines_.size()); }
    // The displayed text (tags removed), one entry per character index.
    const std::u32string& displayText() const { return display_; }

    // Width without wrapping, and height when wrapped to the settings' width.
    static float GetPreferredWidth(const std::string& utf8, TextGenerationSettings settings);
    static float GetPreferredHeight(const std::string& utf8, TextGenerationSettings settings);
    float maxLineWidth() const { return maxLineWidth_; }
    float totalHeight() const { return totalHeight_; }

private:
    std::vector<UIVertex> verts_;
    std::vector<UILineInfo> lines_;
    std::vector<UICharInfo> chars_;
    std::u32string display_;
    int visible_ = 0;
    float maxLineWidth_ = 0;
    float totalHeight_ = 0;
};

// UTF-8 to code points; malformed bytes become U+FFFD.
std::u32string DecodeUtf8(const std::string& s);
std::string EncodeUtf8(const std::u32string& s);
void AppendUtf8(std::string& out, char32_t c);

BOOST_DESCRIBE_ENUM(TextAnchor, UpperLeft, UpperCenter, UpperRight, MiddleLeft, MiddleCenter, MiddleRight, LowerLeft, LowerCenter, LowerRight)
BOOST_DESCRIBE_ENUM(HorizontalWrapMode, Wrap, Overflow)
BOOST_DESCRIBE_ENUM(VerticalWrapMode, Truncate, Overflow)
BOOST_DESCRIBE_ENUM(FontStyle, Normal, Bold, Italic, BoldAndItalic)


}  // namespace kz9::engine
