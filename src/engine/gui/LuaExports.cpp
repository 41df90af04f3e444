// The UI toolkit for scripts: Engine.RectTransform, Engine.Canvas, Engine.UI.* (graphics and
// controls) and Engine.EventSystems.* (event data, the dispatcher). Fields come from each class's
// field table.
#include "engine/lua/LuaExport.h"

#include "engine/core/GameObject.h"

#include "engine/gui/Button.h"
#include "engine/gui/Canvas.h"
#include "engine/gui/CanvasGroup.h"
#include "engine/gui/CanvasRenderer.h"
#include "engine/gui/CanvasScaler.h"
#include "engine/gui/Dropdown.h"
#include "engine/gui/EventSystem.h"
#include "engine/gui/EventTrigger.h"
#include "engine/gui/Image.h"
#include "engine/gui/InputField.h"
#include "engine/gui/LayoutGroup.h"
#include "engine/gui/GridLayoutGroup.h"
#include "engine/gui/MeshModifier.h"
#include "engine/gui/RawImage.h"
#include "engine/gui/RectTransform.h"
#include "engine/gui/ScrollRect.h"
#include "engine/gui/Slider.h"
#include "engine/gui/Text.h"
#include "engine/gui/Toggle.h"
#include "engine/gui/ToggleGroup.h"
#include "engine/gui/VertexHelper.h"
#include "engine/graphics/Font.h"
#include "engine/graphics/Material.h"
#include "engine/graphics/Sprite.h"
#include "engine/graphics/Texture.h"

namespace kz9::engine {
namespace {

template <class T>
std::vector<glm::vec3> Corners(const std::array<glm::vec3, 4>& a) {
    return {a.begin(), a.end()};
}

}  // namespace

KZ9_LUA_EXPORTS(GuiLayout) {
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
    x.Class<LayoutGroup>("Engine.UI.LayoutGroup")
        .Base<Component>()
        .Fields()
        .Method("SetDirty", &LayoutGroup::SetDirty)
        .Method("Rebuild", &LayoutGroup::Rebuild);
    x.Class<GridLayoutGroup>("Engine.UI.GridLayoutGroup").Base<LayoutGroup>().Fields();
}

KZ9_LUA_EXPORTS(GuiGraphic) {
    x.Class<Graphic>("Engine.UI.Graphic")
        .Base<Component>()
        .Fields()
        .Property("rectTransform", [](const Graphic& g) -> std::shared_ptr<RectTransform> {
            return std::dynamic_pointer_cast<RectTransform>(g.gameObject().transformPtr());
        })
        .Method("SetVerticesDirty", &Graphic::SetVerticesDirty)
        .Method("SetAllDirty", &Graphic::SetAllDirty)
        .Method("SetNativeSize", &Graphic::SetNativeSize);
    x.Class<Text>("Engine.UI.Text").Base<Graphic>().Fields();
    x.Class<Image>("Engine.UI.Image").Base<Graphic>().Fields();
    x.Class<RawImage>("Engine.UI.RawImage").Base<Graphic>().Fields();
    x.Class<VertexHelper>("Engine.UI.VertexHelper")
        .Property("currentVertCount", &VertexHelper::currentVertCount)
        .Property("currentIndexCount", &VertexHelper::currentIndexCount)
        .Method("Clear", &VertexHelper::Clear)
        .Method("AddTriangle", &VertexHelper::AddTriangle)
        .Method("GetPosition", [](const VertexHelper& vh, int i) {
            UIVertex v; vh.PopulateUIVertex(v, i); return v.position;
        })
        .Method("SetPosition", [](VertexHelper& vh, int i, glm::vec3 p) {
            UIVertex v; vh.PopulateUIVertex(v, i); v.position = p; vh.SetUIVertex(v, i);
        })
        .Method("GetColor", [](const VertexHelper& vh, int i) { UIVertex v; vh.PopulateUIVertex(v, i); return v.color; })
        .Method("SetColor", [](VertexHelper& vh, int i, Color32 c) {
            UIVertex v; vh.PopulateUIVertex(v, i); v.color = c; vh.SetUIVertex(v, i);
        });
}

KZ9_LUA_EXPORTS(GuiControls) {
    x.Class<Selectable>("Engine.UI.Selectable")
        .Base<Component>()
        .Fields()
        .Method("IsInteractable", &Selectable::IsInteractable)
        .Method("Select", &Selectable::Select);
    x.Class<Button>("Engine.UI.Button").Base<Selectable>().Fields();
    x.Class<Slider>("Engine.UI.Slider")
        .Base<Selectable>()
        .Fields()
        .Method("SetValueWithoutNotify", &Slider::SetValueWithoutNotify);
    x.Class<Toggle>("Engine.UI.Toggle")
        .Base<Selectable>()
        .Fields()
        .Method("SetIsOnWithoutNotify", &Toggle::SetIsOnWithoutNotify);
    x.Class<ToggleGroup>("Engine.UI.ToggleGroup")
        .Base<Component>()
        .Fields()
        .Method("AnyTogglesOn", &ToggleGroup::AnyTogglesOn)
        .Method("ActiveToggles", &ToggleGroup::ActiveToggles)
        .Method("SetAllTogglesOff", [](ToggleGroup& g) { g.SetAllTogglesOff(); });
    x.Class<Dropdown::OptionData>("Engine.UI.Dropdown.OptionData")
        .Factory([](const std::string& text) { return Dropdown::OptionData{text, nullptr}; })
        .Fields();
    x.Class<Dropdown>("Engine.UI.Dropdown")
        .Base<Selectable>()
        .Fields()
        .Method("SetValueWithoutNotify", &Dropdown::SetValueWithoutNotify)
        .Method("AddOptions", &Dropdown::AddOptions)
        .Method("ClearOptions", &Dropdown::ClearOptions)
        .Method("RefreshShownValue", &Dropdown::RefreshShownValue)
        .Method("Show", &Dropdown::Show)
        .Method("Hide", &Dropdown::Hide);
    x.Class<InputField>("Engine.UI.InputField")
        .Base<Selectable>()
        .Fields()
        .Method("SetTextWithoutNotify", &InputField::SetTextWithoutNotify)
        .Method("ActivateInputField", &InputField::ActivateInputField)
        .Method("DeactivateInputField", &InputField::DeactivateInputField)
        .Method("AppendText", &InputField::AppendText);
    x.Class<ScrollRect>("Engine.UI.ScrollRect").Base<Component>().Fields();
}

KZ9_LUA_EXPORTS(GuiEvents) {
    x.Class<BaseEventData>("Engine.EventSystems.BaseEventData")
        .Field("used", &BaseEventData::used)
        .Method("Use", &BaseEventData::Use)
        .Property("selectedObject", &BaseEventData::selectedObject);
    x.Class<PointerEventData>("Engine.EventSystems.PointerEventData")
        .Base<BaseEventData>()
        .Field("pointerId", &PointerEventData::pointerId)
        .Field("position", &PointerEventData::position)
        .Field("delta", &PointerEventData::delta)
        .Field("pressPosition", &PointerEventData::pressPosition)
        .Field("scrollDelta", &PointerEventData::scrollDelta)
        .Field("clickTime", &PointerEventData::clickTime)
        .Field("clickCount", &PointerEventData::clickCount)
        .Field("dragging", &PointerEventData::dragging)
        .Field("eligibleForClick", &PointerEventData::eligibleForClick)
        .Field("pointerEnter", &PointerEventData::pointerEnter)
        .Field("pointerPress", &PointerEventData::pointerPress)
        .Field("pointerDrag", &PointerEventData::pointerDrag)
        .Property("button", [](const PointerEventData& e) { return static_cast<int>(e.button); });
    x.Class<EventSystem>("Engine.EventSystems.EventSystem")
        .Base<Component>()
        .StaticProperty("current", [] { return EventSystem::current(); })
        .Fields()
        .Property("currentSelectedGameObject", &EventSystem::currentSelectedGameObject)
        .Method("SetSelectedGameObject", &EventSystem::SetSelectedGameObject)
        .Method("IsPointerOverGameObject", [](const EventSystem& s) { return s.IsPointerOverGameObject(); })
        .Method("RaycastTop", &EventSystem::RaycastTop);
    x.Class<EventTrigger>("Engine.EventSystems.EventTrigger").Base<Component>();
    x.Class<BaseMeshEffect>("Engine.UI.BaseMeshEffect").Base<Component>().Property("graphic", &BaseMeshEffect::graphic);
}

}  // namespace kz9::engine
