#pragma once
// Mesh effects for texts (and other graphics): vertical columns, a vertical two-colour gradient, a
// multi-copy outline and letter spacing. Each does nothing while its component is inactive and
// keeps its working vertex lists between rebuilds, so rebuilding a text of the same size
// allocates nothing.
#include <boost/describe/enum.hpp>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/core/Color.h"
#include "engine/core/FieldTable.h"
#include "engine/gui/MeshModifier.h"
#include "engine/gui/VertexHelper.h"

namespace kz9::engine {

// Lines of the text on the same object become columns; characters keep their size and orientation.
class TextVertical : public BaseMeshEffect {
public:
    enum class TextDir { 从右到左 = 0, 从左到右 = 1 };
    std::string TypeName() const override { return "TextVertical"; }
    void ModifyMesh(VertexHelper& vh) override;

    float spacing = 1;  // between characters of a column, in font sizes
    TextDir textDir = TextDir::从右到左;
    // Working values of the last build.
    float lineSpacing = 1, textSpacing = 1, xOffset = 0, yOffset = 0;
};

// Colours every vertex from bottomColor at the lowest vertex to topColor at the highest.
class TextGradient : public BaseMeshEffect {
public:
    std::string TypeName() const override { return "TextGradient"; }
    void ModifyMesh(VertexHelper& vh) override;

    Color32 GetTopColor() const { return topColor_; }
    void SetTopColor(Color32 c);
    Color32 GetBottomColor() const { return bottomColor_; }
    void SetBottomColor(Color32 c);

private:
    Color32 topColor_{255, 255, 255, 255};
    Color32 bottomColor_{0, 0, 0, 255};
};

// Copies of the mesh around it, one per whole unit of the distance and one at the distance itself.
class CustomOutline : public BaseMeshEffect {
public:
    // More copies than this many vertices in all are not drawn (a huge distance would make millions).
    static constexpr std::size_t kMaxVertices = 65000;
    std::string TypeName() const override { return "CustomOutline"; }
    void ModifyMesh(VertexHelper& vh) override;

    Color effectColor = Color::red();
    glm::vec2 effectDistance{1, 1};
    bool useGraphicAlpha = false;

private:
    std::vector<UIVertex> stream_, out_;
};

// Moves character c right by c x _textSpacing, counted over the whole text.
class TextSpacing : public BaseMeshEffect {
public:
    std::string TypeName() const override { return "TextSpacing"; }
    void ModifyMesh(VertexHelper& vh) override;

    float _textSpacing = 1;
};

BOOST_DESCRIBE_ENUM(TextVertical::TextDir, 从右到左, 从左到右)

KZ9_FIELDS(TextVertical, Component,
    Field("spacing", &TextVertical::spacing),
    Field("textDir", &TextVertical::textDir),
    Field("lineSpacing", &TextVertical::lineSpacing, kFieldNoTemplate),
    Field("textSpacing", &TextVertical::textSpacing, kFieldNoTemplate),
    Field("xOffset", &TextVertical::xOffset, kFieldNoTemplate),
    Field("yOffset", &TextVertical::yOffset, kFieldNoTemplate))
// Scripts reach the colours through Get/SetTopColor and Get/SetBottomColor.
KZ9_FIELDS(TextGradient, Component,
    Prop("topColor", &TextGradient::GetTopColor, &TextGradient::SetTopColor, kFieldNoScript),
    Prop("bottomColor", &TextGradient::GetBottomColor, &TextGradient::SetBottomColor, kFieldNoScript))
KZ9_FIELDS(CustomOutline, Component,
    Field("effectColor", &CustomOutline::effectColor),
    Field("effectDistance", &CustomOutline::effectDistance),
    Field("useGraphicAlpha", &CustomOutline::useGraphicAlpha))
KZ9_FIELDS(TextSpacing, Component, Field("_textSpacing", &TextSpacing::_textSpacing))

}  // namespace kz9::engine
