// The UI graphics for scripts: Engine.UI.Graphic, Text, Image, RawImage, the vertex helper and
// mesh effects. Fields come from each class's field table.
#include "engine/lua/LuaExport.h"

#include "engine/core/GameObject.h"
#include "engine/graphics/Font.h"
#include "engine/graphics/Material.h"
#include "engine/graphics/Sprite.h"
#include "engine/graphics/Texture.h"
#include "engine/gui/Canvas.h"
#include "engine/gui/CanvasRenderer.h"
#include "engine/gui/Image.h"
#include "engine/gui/MeshModifier.h"
#include "engine/gui/RawImage.h"
#include "engine/gui/RectTransform.h"
#include "engine/gui/Text.h"
#include "engine/gui/TextEffects.h"
#include "engine/gui/VertexHelper.h"

namespace kz9::engine {

KZ9_LUA_EXPORTS(GuiGraphic) {
    // Setting a field with a property setter, such as color, runs that setter and so queues the
    // rebuild. SetNativeSize is virtual: a call through this base export reaches the subclass's
    // version, and does nothing where there is none.
    x.Class<Graphic>("Engine.UI.Graphic")
        .Base<Component>()
        .Fields()
        .Property("rectTransform", [](const Graphic& g) -> std::shared_ptr<RectTransform> {
            // Goes through the object's transform because Graphic::rectTransform returns a raw
            // pointer, while this shares ownership. The cast gives null when the object has a
            // plain transform.
            return std::dynamic_pointer_cast<RectTransform>(g.gameObject().transformPtr());
        })
        .Method("SetVerticesDirty", &Graphic::SetVerticesDirty)
        .Method("SetAllDirty", &Graphic::SetAllDirty)
        .Method("SetNativeSize", &Graphic::SetNativeSize);
    x.Class<UILineInfo>("Engine.UILineInfo")
        .Field("startCharIdx", &UILineInfo::startCharIdx)
        .Field("height", &UILineInfo::height)
        .Field("topY", &UILineInfo::topY)
        .Field("leading", &UILineInfo::leading);
    x.Class<UICharInfo>("Engine.UICharInfo")
        .Field("cursorPos", &UICharInfo::cursorPos)
        .Field("charWidth", &UICharInfo::charWidth);
    // The lambdas for lines and characters return by value, so a script gets a snapshot, and
    // changing it does not alter the layout. displayText is encoded as UTF-8, where one character
    // can take several bytes: "é" takes two. Text below hands out the address of its own generator
    // instead, which is usable only as long as the text exists.
    x.Class<TextGenerator>("Engine.TextGenerator")
        .Property("lines", [](const TextGenerator& g) { return g.lines(); })
        .Property("characters", [](const TextGenerator& g) { return g.characters(); })
        .Property("lineCount", &TextGenerator::lineCount)
        .Property("characterCount", &TextGenerator::characterCount)
        .Property("characterCountVisible", &TextGenerator::characterCountVisible)
        .Property("displayText", [](const TextGenerator& g) { return EncodeUtf8(g.displayText()); });
    // Inside a mesh modifier this is the layout being built (no second build).
    x.Class<Text>("Engine.UI.Text")
        .Base<Graphic>()
        .Fields()
        .Property("cachedTextGenerator", [](Text& t) { return &t.cachedTextGenerator(); });
    // Adds no methods of its own; the dirty calls and SetNativeSize come from the Graphic base.
    x.Class<Image>("Engine.UI.Image").Base<Graphic>().Fields();
    x.Class<RawImage>("Engine.UI.RawImage").Base<Graphic>().Fields();
    // Graphic::Rebuild passes modifiers a helper that lives on its stack and takes the mesh out
    // afterwards. A script must therefore finish its edits inside the modifier call and not keep
    // the helper for later.
    x.Class<VertexHelper>("Engine.UI.VertexHelper")
        .Property("currentVertCount", &VertexHelper::currentVertCount)
        .Property("currentIndexCount", &VertexHelper::currentIndexCount)
        .Method("Clear", &VertexHelper::Clear)
        .Method("AddTriangle", &VertexHelper::AddTriangle)
        .Method("AddVert", [](VertexHelper& vh, glm::vec3 p, Color32 c, glm::vec2 uv) { vh.AddVert(p, c, uv); })
        .Method("GetPosition", [](const VertexHelper& vh, int i) {
            // Works on a copy of the vertex. Indices are zero-based, so the last valid one is
            // currentVertCount - 1.
            UIVertex v; vh.PopulateUIVertex(v, i); return v.position;
        })
        .Method("SetPosition", [](VertexHelper& vh, int i, glm::vec3 p) {
            // Reads the whole vertex, replaces one member and writes it back, so colour and
            // texture coordinates survive a position change.
            UIVertex v; vh.PopulateUIVertex(v, i); v.position = p; vh.SetUIVertex(v, i);
        })
        .Method("GetColor", [](const VertexHelper& vh, int i) { UIVertex v; vh.PopulateUIVertex(v, i); return v.color; })
        .Method("SetColor", [](VertexHelper& vh, int i, Color32 c) {
            // Same read and write back as SetPosition; here the position is what must be
            // preserved.
            UIVertex v; vh.PopulateUIVertex(v, i); v.color = c; vh.SetUIVertex(v, i);
        });
    x.Class<BaseMeshEffect>("Engine.UI.BaseMeshEffect").Base<Component>().Property("graphic", &BaseMeshEffect::graphic);
    // Registered under the name of the class that owns it, so scripts find the directions next to
    // TextVertical.
    x.Enum<TextVertical::TextDir>("TextVertical.TextDir");
    x.Class<TextVertical>("TextVertical").Base<BaseMeshEffect>().Fields();
    // The two colours have getter and setter methods in addition to whatever the field table
    // provides.
    x.Class<TextGradient>("TextGradient")
        .Base<BaseMeshEffect>()
        .Fields()
        .Method("GetTopColor", &TextGradient::GetTopColor)
        .Method("SetTopColor", &TextGradient::SetTopColor)
        .Method("GetBottomColor", &TextGradient::GetBottomColor)
        .Method("SetBottomColor", &TextGradient::SetBottomColor);
    x.Class<CustomOutline>("CustomOutline").Base<BaseMeshEffect>().Fields();
    x.Class<TextSpacing>("TextSpacing").Base<BaseMeshEffect>().Fields();
}

}  // namespace kz9::engine
