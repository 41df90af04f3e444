/*
 * Declares a graphic whose properties feed a text generator when the mesh is built. Getters return
 * the stored fields and setters mark the graphic dirty on a change. The field table at the end
 * exposes the same accessor pairs by name, so writes through it pass the setters' checks too.
 */
#pragma once
// A text graphic: one quad per visible character from the text generator, in the rectangle.
#include <memory>
#include <string>

#include "engine/gui/Graphic.h"
#include "engine/gui/TextGenerator.h"
#include "engine/core/FieldTable.h"

namespace kz9::engine {

class Font;

class Text : public Graphic {
public:
    std::string TypeName() const override { return "Text"; }

    const std::string& text() const { return text_; }
    void set_text(std::string t);
    std::shared_ptr<Font> font() const { return font_; }
    void set_font(std::shared_ptr<Font> f);
    int fontSize() const { return fontSize_; }
    void set_fontSize(int s);
    float lineSpacing() const { return lineSpacing_; }
    void set_lineSpacing(float s);
    TextAnchor alignment() const { return alignment_; }
    void set_alignment(TextAnchor a);
    bool supportRichText() const { return richText_; }
    void set_supportRichText(bool on);
    HorizontalWrapMode horizontalOverflow() const { return hOverflow_; }
    void set_horizontalOverflow(HorizontalWrapMode m);
    VerticalWrapMode verticalOverflow() const { return vOverflow_; }
    void set_verticalOverflow(VerticalWrapMode m);
    FontStyle fontStyle() const { return fontStyle_; }
    void set_fontStyle(FontStyle s);

    TextGenerationSettings GetGenerationSettings(glm::vec2 extents) const;
    // The generator of the last mesh build (laid out for the current rectangle).
    const TextGenerator& cachedTextGenerator();
    // The layout of the mesh being built or last built, without a rebuild (for mesh effects, which
    // run inside the build).
    const TextGenerator& layoutOfLastBuild() const { return generator_; }
    // Widest line without wrapping; explicit line breaks still split the text, and trailing spaces
    // are not counted.
    float preferredWidth() const;
    // Height of all lines at the current rectangle width and wrap mode, including those that
    // truncation would hide.
    float preferredHeight() const;
    void SetNativeSize() override;

protected:
    void OnPopulateMesh(VertexHelper& vh) override;

private:
    std::string text_;
    std::shared_ptr<Font> font_;
    // At least 1 when written through set_fontSize.
    int fontSize_ = 14;
    float lineSpacing_ = 1.f;
    TextAnchor alignment_ = TextAnchor::UpperLeft;
    bool richText_ = true;
    HorizontalWrapMode hOverflow_ = HorizontalWrapMode::Wrap;
    // By default a line that does not fit the rectangle's height is left out together with all
    // lines after it.
    VerticalWrapMode vOverflow_ = VerticalWrapMode::Truncate;
    FontStyle fontStyle_ = FontStyle::Normal;
    // Overwritten by each OnPopulateMesh, so a reference handed out by the accessors above shows
    // the newest build.
    TextGenerator generator_;
};

// preferredWidth and preferredHeight have a getter alone, since they are measured on each read and
// not stored.
KZ9_FIELDS(Text, Graphic,
    Prop("text", &Text::text, &Text::set_text),
    Prop("font", &Text::font, &Text::set_font, kFieldNoTemplate),
    Prop("fontSize", &Text::fontSize, &Text::set_fontSize),
    Prop("lineSpacing", &Text::lineSpacing, &Text::set_lineSpacing),
    Prop("alignment", &Text::alignment, &Text::set_alignment),
    Prop("supportRichText", &Text::supportRichText, &Text::set_supportRichText),
    Prop("horizontalOverflow", &Text::horizontalOverflow, &Text::set_horizontalOverflow),
    Prop("verticalOverflow", &Text::verticalOverflow, &Text::set_verticalOverflow),
    Prop("fontStyle", &Text::fontStyle, &Text::set_fontStyle),
    Prop("preferredWidth", &Text::preferredWidth),
    Prop("preferredHeight", &Text::preferredHeight))

}  // namespace kz9::engine
