// The UI layout for scripts: Engine.Rect, Engine.RectTransform, the canvases and layout groups.
// Fields come from each class's field table.
#include "engine/lua/LuaExport.h"

#include "engine/core/GameObject.h"
#include "engine/graphics/Material.h"
#include "engine/graphics/Texture.h"
#include "engine/gui/Canvas.h"
#include "engine/gui/CanvasGroup.h"
#include "engine/gui/CanvasRenderer.h"
#include "engine/gui/CanvasScaler.h"
#include "engine/gui/GridLayoutGroup.h"
#include "engine/gui/LayoutGroup.h"
#include "engine/gui/RectTransform.h"

namespace kz9::engine {

namespace {

// T appears in neither the parameter nor the result, so it cannot be deduced and callers have to
// name one, as in Corners<void>.
template <class T>
std::vector<glm::vec3> Corners(const std::array<glm::vec3, 4>& a) {
    // Copies the four corners, so the list stays valid after the array is gone.
    return {a.begin(), a.end()};
}

}  // namespace

KZ9_LUA_EXPORTS(GuiLayout) {
    // The edges and sizes are writable members, while size, center, min and max have getters
    // alone; a script resizes through width and height.
    x.Class<Rect>("Engine.Rect")
        .Factory([](float x0, float y0, float w, float h) { return Rect{x0, y0, w, h}; })
        .Field("x", &Rect::x)
        .Field("y", &Rect::y)
        .Field("width", &Rect::width)
        .Field("height", &Rect::height)
        .Property("size", &Rect::size)
        .Property("center", &Rect::center)
        .Property("min", &Rect::min)
        .Property("max", &Rect::max)
        .Method("Contains", &Rect::Contains);
    x.Enum<RectTransform::Axis>("Engine.RectTransform.Axis")
        .Value("Horizontal", RectTransform::Axis::Horizontal)
        .Value("Vertical", RectTransform::Axis::Vertical);
    x.Enum<RectTransform::Edge>("Engine.RectTransform.Edge")
        .Value("Left", RectTransform::Edge::Left)
        .Value("Right", RectTransform::Edge::Right)
        .Value("Top", RectTransform::Edge::Top)
        .Value("Bottom", RectTransform::Edge::Bottom);
    // The two corner getters are wrapped to turn a fixed array into a vector; the other two
    // methods are bound directly.
    x.Class<RectTransform>("Engine.RectTransform")
        .Base<Transform>()
        .Fields()
        .Method("GetWorldCorners", [](const RectTransform& r) { return Corners<void>(r.GetWorldCorners()); })
        .Method("GetLocalCorners", [](const RectTransform& r) { return Corners<void>(r.GetLocalCorners()); })
        .Method("SetSizeWithCurrentAnchors", &RectTransform::SetSizeWithCurrentAnchors)
        .Method("SetInsetAndSizeFromParentEdge", &RectTransform::SetInsetAndSizeFromParentEdge);
    x.Class<Canvas>("Engine.Canvas")
        .Base<Component>()
        .Fields()
        .StaticMethod("ForceUpdateCanvases", &Canvas::ForceUpdateCanvases);
    // Binds its members by name and makes no Fields call, so a new member has to be added here to
    // reach scripts.
    x.Class<CanvasRenderer>("Engine.CanvasRenderer")
        .Base<Component>()
        .Method("GetMaterial", &CanvasRenderer::GetMaterial)
        .Method("SetMaterial", &CanvasRenderer::SetMaterial)
        .Method("GetAlpha", &CanvasRenderer::GetAlpha)
        .Method("SetAlpha", &CanvasRenderer::SetAlpha)
        .Field("cull", &CanvasRenderer::cull)
        .Property("hasMoved", &CanvasRenderer::hasMoved);
    x.Class<CanvasScaler>("Engine.UI.CanvasScaler").Base<Component>().Fields();
    x.Class<CanvasGroup>("Engine.CanvasGroup").Base<Component>().Fields();
    // No factory is given: the class has pure virtual passes and cannot be created itself. Rebuild
    // called through it runs the passes of the actual subclass.
    x.Class<LayoutGroup>("Engine.UI.LayoutGroup")
        .Base<Component>()
        .Fields()
        .Method("SetDirty", &LayoutGroup::SetDirty)
        .Method("Rebuild", &LayoutGroup::Rebuild);
    // SetDirty and Rebuild come from the LayoutGroup base. Writing cellSize or spacing changes
    // nothing that LayoutGroup::Signature covers, so a script follows it with one of the two to
    // see the new layout.
    x.Class<GridLayoutGroup>("Engine.UI.GridLayoutGroup").Base<LayoutGroup>().Fields();
}

}  // namespace kz9::engine
