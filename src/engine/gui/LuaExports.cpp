// The UI toolkit and the rendering basics it draws with, for scripts: Engine.RectTransform,
// Engine.UI.* (graphics and controls), Engine.EventSystems.* (event data, the dispatcher) and
// Engine.Texture2D / Sprite / Material / Font.
#include "engine/lua/LuaExport.h"

#include "engine/core/GameObject.h"

#include "engine/graphics/Font.h"
#include "engine/graphics/Material.h"
#include "engine/graphics/Sprite.h"
#include "engine/graphics/Texture.h"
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

namespace kz9::engine {
namespace {

// Turns the fixed array of corners into a vector for the two corner getters of RectTransform. T
// cannot be deduced from the argument, so the calls spell out Corners<void>.
template <class T>
std::vector<glm::vec3> Corners(const std::array<glm::vec3, 4>& a) {
    return {a.begin(), a.end()};
}

}  // namespace

// Throughout these blocks, Field names a data member, so no setter of the class takes part in a
// write. Property goes through accessors, and one given a single accessor has no setter. When a
// member gains a setter with side effects, such as marking a graphic dirty, its entry has to move
// from Field to Property.
KZ9_LUA_EXPORTS(GuiGraphics) {
    // Width and height have getters alone; Texture2D offers Resize for changing them.
    x.Class<Texture>("Engine.Texture")
        .Base<Object>()
        .Property("width", &Texture::width)
        .Property("height", &Texture::height);
    // Image data crosses as Bytes in both directions. LoadImage reads the caller's buffer through
    // pointer and length, and its result is passed back to the script; EncodeToPNG copies the
    // encoded data into a new Bytes. The factory returns a shared pointer, so a sprite or material
    // can share the texture with the script.
    x.Class<Texture2D>("Engine.Texture2D")
        .Base<Texture>()
        .Factory([](int w, int h) { return std::make_shared<Texture2D>(w, h); })
        .Method("LoadImage", [](Texture2D& t, const Bytes& b) { return t.LoadImage(b.data(), b.size()); })
        .Method("EncodeToPNG", [](const Texture2D& t) { auto s = t.EncodeToPNG(); return Bytes(s.begin(), s.end()); })
        .Method("GetPixel", &Texture2D::GetPixel)
        .Method("SetPixel", &Texture2D::SetPixel)
        .Method("Resize", &Texture2D::Resize);
    // The rectangle arrives as four numbers and is assembled for Sprite::Create, so a script needs
    // no rectangle object. For example, (t, 0, 0, 64, 32, pivot) passes {0, 0, 64, 32}. Texture,
    // pivot and pixelsPerUnit have no setters here; another region of a texture takes another
    // sprite.
    x.Class<Sprite>("Engine.Sprite")
        .Base<Object>()
        .StaticMethod("Create", [](const std::shared_ptr<Texture>& t, float x0, float y0, float w, float h, glm::vec2 pivot) {
            return Sprite::Create(t, {x0, y0, w, h}, pivot);
        })
        .Property("texture", [](const Sprite& s) { return s.texture(); })
        .Property("pivot", &Sprite::pivot)
        .Property("pixelsPerUnit", &Sprite::pixelsPerUnit);
    // A material is made from a shader name or from another material. The second form runs the
    // copy constructor, so the script gets a separate object and can call SetFloat or SetColor on
    // it without going through the original.
    x.Class<Material>("Engine.Material")
        .Base<Object>()
        .Factory([](const std::string& shader) { return std::make_shared<Material>(shader); })
        .Factory([](const std::shared_ptr<Material>& m) { return std::make_shared<Material>(*m); })
        .Property("shaderName", [](const Material& m) { return m.shaderName(); })
        .Field("renderQueue", &Material::renderQueue)
        .Method("HasProperty", &Material::HasProperty)
        .Method("SetFloat", &Material::SetFloat)
        .Method("GetFloat", &Material::GetFloat)
        .Method("SetVector", &Material::SetVector)
        .Method("GetVector", &Material::GetVector)
        .Method("SetColor", &Material::SetColor)
        .Method("GetColor", &Material::GetColor)
        .Method("SetMatrix", &Material::SetMatrix)
        .Method("GetMatrix", &Material::GetMatrix)
        .Method("SetTexture", &Material::SetTexture)
        .Method("GetTexture", &Material::GetTexture)
        .Method("EnableKeyword", &Material::EnableKeyword)
        .Method("DisableKeyword", &Material::DisableKeyword)
        .Method("IsKeywordEnabled", &Material::IsKeywordEnabled);
    // Font data is handed over as a string built from the byte range, which keeps zero bytes that
    // a C string would end at. HasCharacter takes the code point as a number, so 65 asks for 'A'.
    x.Class<Font>("Engine.Font")
        .Base<Object>()
        .StaticMethod("FromBytes", [](const std::string& name, const Bytes& b) {
            return Font::FromMemory(name, std::string(b.begin(), b.end()));
        })
        .Method("HasCharacter", [](const Font& f, int c) { return f.HasCharacter(static_cast<char32_t>(c)); });
}

// Rectangles, canvases and the grid. Enums registered by name give scripts named values, while the
// grid's three enum settings further down cross as integers.
KZ9_LUA_EXPORTS(GuiLayout) {
    // The factory takes position and then size, not two corners: (10, 20, 30, 40) starts at 10, 20
    // and is 30 wide and 40 high. The derived values size, center, min and max are read through
    // functions and have no setters.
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
    // These name the parent's side for SetInsetAndSizeFromParentEdge; LayoutGroup uses Left and
    // Top of the same enum to place its children.
    x.Enum<RectTransform::Edge>("Engine.RectTransform.Edge")
        .Value("Left", RectTransform::Edge::Left)
        .Value("Right", RectTransform::Edge::Right)
        .Value("Top", RectTransform::Edge::Top)
        .Value("Bottom", RectTransform::Edge::Bottom);
    // Anchors, pivot, sizes and offsets are written through setters, so the class can react to a
    // change. The resulting rect has a getter alone; a script changes it through sizeDelta, the
    // offsets or the two sizing methods. hasChanged is a bare flag that scripts can read and also
    // reset.
    x.Class<RectTransform>("Engine.RectTransform")
        .Base<Transform>()
        .Property("anchorMin", &RectTransform::anchorMin, &RectTransform::set_anchorMin)
        .Property("anchorMax", &RectTransform::anchorMax, &RectTransform::set_anchorMax)
        .Property("pivot", &RectTransform::pivot, &RectTransform::set_pivot)
        .Property("sizeDelta", &RectTransform::sizeDelta, &RectTransform::set_sizeDelta)
        .Property("anchoredPosition", &RectTransform::anchoredPosition, &RectTransform::set_anchoredPosition)
        .Property("anchoredPosition3D", &RectTransform::anchoredPosition3D, &RectTransform::set_anchoredPosition3D)
        .Property("offsetMin", &RectTransform::offsetMin, &RectTransform::set_offsetMin)
        .Property("offsetMax", &RectTransform::offsetMax, &RectTransform::set_offsetMax)
        .Property("rect", &RectTransform::rect)
        .Field("hasChanged", &RectTransform::hasChanged)
        .Method("GetWorldCorners", [](const RectTransform& r) { return Corners<void>(r.GetWorldCorners()); })
        .Method("GetLocalCorners", [](const RectTransform& r) { return Corners<void>(r.GetLocalCorners()); })
        .Method("SetSizeWithCurrentAnchors", &RectTransform::SetSizeWithCurrentAnchors)
        .Method("SetInsetAndSizeFromParentEdge", &RectTransform::SetInsetAndSizeFromParentEdge);
    // referencePixelsPerUnit is what Image::SetNativeSize divides by: at 50, a sprite 100 pixels
    // wide with 100 pixels per unit becomes 50 wide. It is a plain member, so images sized earlier
    // keep their size until SetNativeSize is called again. ForceUpdateCanvases is static and needs
    // no canvas object.
    x.Class<Canvas>("Engine.Canvas")
        .Base<Component>()
        .Field("sortingOrder", &Canvas::sortingOrder)
        .Field("overrideSorting", &Canvas::overrideSorting)
        .Field("referencePixelsPerUnit", &Canvas::referencePixelsPerUnit)
        .Property("scaleFactor", &Canvas::scaleFactor, &Canvas::set_scaleFactor)
        .Property("isRootCanvas", &Canvas::isRootCanvas)
        .Property("rootCanvas", &Canvas::rootCanvas)
        .StaticMethod("ForceUpdateCanvases", &Canvas::ForceUpdateCanvases);
    // Material and alpha are offered as Get and Set methods, not properties, so scripts call them
    // with parentheses. cull is a plain member, and hasMoved can be read but not assigned.
    x.Class<CanvasRenderer>("Engine.CanvasRenderer")
        .Base<Component>()
        .Method("GetMaterial", &CanvasRenderer::GetMaterial)
        .Method("SetMaterial", &CanvasRenderer::SetMaterial)
        .Method("GetAlpha", &CanvasRenderer::GetAlpha)
        .Method("SetAlpha", &CanvasRenderer::SetAlpha)
        .Field("cull", &CanvasRenderer::cull)
        .Property("hasMoved", &CanvasRenderer::hasMoved);
    // All three settings are plain members, so a write stores the value and runs no code of the
    // scaler. Note that this scaleFactor is separate from the canvas's own, which has a setter.
    x.Class<CanvasScaler>("Engine.UI.CanvasScaler")
        .Base<Component>()
        .Field("scaleFactor", &CanvasScaler::scaleFactor)
        .Field("referenceResolution", &CanvasScaler::referenceResolution)
        .Field("matchWidthOrHeight", &CanvasScaler::matchWidthOrHeight);
    // Four plain members; a write stores the value and does nothing else by itself.
    x.Class<CanvasGroup>("Engine.CanvasGroup")
        .Base<Component>()
        .Field("alpha", &CanvasGroup::alpha)
        .Field("interactable", &CanvasGroup::interactable)
        .Field("blocksRaycasts", &CanvasGroup::blocksRaycasts)
        .Field("ignoreParentGroups", &CanvasGroup::ignoreParentGroups);
    // The base given here is Component, so SetDirty and Rebuild, which C++ inherits from
    // LayoutGroup, are listed by name. The three enum settings cross as integers: constraint 1 is
    // FixedColumnCount and 2 is FixedRowCount, startCorner 3 is LowerRight, startAxis 1 is
    // Vertical. Since LayoutGroup::Signature does not cover these settings, a script calls
    // SetDirty or Rebuild after changing them.
    x.Class<GridLayoutGroup>("Engine.UI.GridLayoutGroup")
        .Base<Component>()
        .Field("cellSize", &GridLayoutGroup::cellSize)
        .Field("spacing", &GridLayoutGroup::spacing)
        .Field("constraintCount", &GridLayoutGroup::constraintCount)
        .Property("constraint", [](const GridLayoutGroup& g) { return static_cast<int>(g.constraint); },
                  [](GridLayoutGroup& g, int v) { g.constraint = static_cast<GridLayoutGroup::Constraint>(v); })
        .Property("startCorner", [](const GridLayoutGroup& g) { return static_cast<int>(g.startCorner); },
                  [](GridLayoutGroup& g, int v) { g.startCorner = static_cast<GridLayoutGroup::Corner>(v); })
        .Property("startAxis", [](const GridLayoutGroup& g) { return static_cast<int>(g.startAxis); },
                  [](GridLayoutGroup& g, int v) { g.startAxis = static_cast<GridLayoutGroup::Axis>(v); })
        .Method("SetDirty", &GridLayoutGroup::SetDirty)
        .Method("Rebuild", &GridLayoutGroup::Rebuild);
}

// Graphic comes first because the picture and text classes below name it as their base and take
// its colour, material and dirty methods from it.
KZ9_LUA_EXPORTS(GuiGraphic) {
    x.Class<Graphic>("Engine.UI.Graphic")
        .Base<Component>()
        .Property("color", &Graphic::color, &Graphic::set_color)
        .Property("material", &Graphic::material, &Graphic::set_material)
        .Field("raycastTarget", &Graphic::raycastTarget)
        .Property("rectTransform", [](const Graphic& g) -> std::shared_ptr<RectTransform> {
            // Gives null when the object's transform is not a RectTransform. The result type is
            // spelled out so that scripts receive the derived class and can reach its anchors and
            // sizes.
            return std::dynamic_pointer_cast<RectTransform>(g.gameObject().transformPtr());
        })
        .Property("canvas", &Graphic::canvas)
        .Property("canvasRenderer", &Graphic::canvasRenderer)
        .Method("SetVerticesDirty", &Graphic::SetVerticesDirty)
        .Method("SetAllDirty", &Graphic::SetAllDirty)
        .Method("SetNativeSize", &Graphic::SetNativeSize);
    // Setters keep out values the enums lack. An alignment outside 0 to 8 is ignored and the old
    // one stays. The overflow modes treat the number as a flag: 0 selects Wrap or Truncate, and
    // anything else, even 7, selects Overflow. The preferred sizes are read through functions and
    // cannot be assigned.
    x.Class<Text>("Engine.UI.Text")
        .Base<Graphic>()
        .Property("text", &Text::text, &Text::set_text)
        .Property("font", &Text::font, &Text::set_font)
        .Property("fontSize", &Text::fontSize, &Text::set_fontSize)
        .Property("lineSpacing", &Text::lineSpacing, &Text::set_lineSpacing)
        .Property("alignment", [](const Text& t) { return static_cast<int>(t.alignment()); },
                  [](Text& t, int a) { if (a >= 0 && a <= 8) t.set_alignment(static_cast<TextAnchor>(a)); })
        .Property("supportRichText", &Text::supportRichText, &Text::set_supportRichText)
        .Property("horizontalOverflow", [](const Text& t) { return static_cast<int>(t.horizontalOverflow()); },
                  [](Text& t, int v) { t.set_horizontalOverflow(v ? HorizontalWrapMode::Overflow : HorizontalWrapMode::Wrap); })
        .Property("verticalOverflow", [](const Text& t) { return static_cast<int>(t.verticalOverflow()); },
                  [](Text& t, int v) { t.set_verticalOverflow(v ? VerticalWrapMode::Overflow : VerticalWrapMode::Truncate); })
        .Property("preferredWidth", &Text::preferredWidth)
        .Property("preferredHeight", &Text::preferredHeight);
    // fillAmount goes through the clamping setter, so 1.5 reads back as 1; it has an effect only
    // while type is 3, Filled. A type outside 0 to 3 is ignored. Reading overrideSprite without an
    // override gives the plain sprite. preserveAspect is a bare member that marks nothing dirty,
    // so a script calls SetVerticesDirty after changing it.
    x.Class<Image>("Engine.UI.Image")
        .Base<Graphic>()
        .Property("sprite", &Image::sprite, &Image::set_sprite)
        .Property("overrideSprite", &Image::overrideSprite, &Image::set_overrideSprite)
        .Property("fillAmount", &Image::fillAmount, &Image::set_fillAmount)
        .Field("preserveAspect", &Image::preserveAspect)
        .Property("type", [](const Image& i) { return static_cast<int>(i.type()); },
                  [](Image& i, int v) { if (v >= 0 && v <= 3) i.set_type(static_cast<Image::Type>(v)); });
    // Takes a texture directly in place of a sprite, with uvRect set beside it; both are written
    // through setters.
    x.Class<RawImage>("Engine.UI.RawImage")
        .Base<Graphic>()
        .Property("texture", &RawImage::texture, &RawImage::set_texture)
        .Property("uvRect", &RawImage::uvRect, &RawImage::set_uvRect);
    // Lets scripts inspect and change a mesh vertex by vertex. Indices are those of AddVert order,
    // starting at 0: the quad from Image::OnPopulateMesh has vertices 0 to 3, with 0 and 2 on
    // opposite corners, and two triangles.
    x.Class<VertexHelper>("Engine.UI.VertexHelper")
        .Property("currentVertCount", &VertexHelper::currentVertCount)
        .Property("currentIndexCount", &VertexHelper::currentIndexCount)
        .Method("Clear", &VertexHelper::Clear)
        .Method("AddTriangle", &VertexHelper::AddTriangle)
        .Method("GetPosition", [](const VertexHelper& vh, int i) {
            // The position comes from a local copy of the vertex, so changing the returned vector
            // leaves the mesh as it was; SetPosition writes it back.
            UIVertex v; vh.PopulateUIVertex(v, i); return v.position;
        })
        .Method("SetPosition", [](VertexHelper& vh, int i, glm::vec3 p) {
            // Reads the whole vertex before writing it, since SetUIVertex replaces all of it;
            // starting from an empty one would lose the colour and texture coordinates.
            UIVertex v; vh.PopulateUIVertex(v, i); v.position = p; vh.SetUIVertex(v, i);
        })
        .Method("GetColor", [](const VertexHelper& vh, int i) { UIVertex v; vh.PopulateUIVertex(v, i); return v.color; })
        .Method("SetColor", [](VertexHelper& vh, int i, Color32 c) {
            // The same read, change and write as for the position, here keeping position and
            // texture coordinates.
            UIVertex v; vh.PopulateUIVertex(v, i); v.color = c; vh.SetUIVertex(v, i);
        });
}

// Selectable leads because the button, slider, toggle, dropdown and input field take interactable
// and Select from it. Several controls pair a value setter with a WithoutNotify method, which lets
// a script update the display without setting off its own change handler.
KZ9_LUA_EXPORTS(GuiControls) {
    // The interactable property is the setting of this control, while IsInteractable is the
    // question the controls ask before acting, as InputField::ActivateInputField does.
    x.Class<Selectable>("Engine.UI.Selectable")
        .Base<Component>()
        .Property("interactable", &Selectable::interactable, &Selectable::set_interactable)
        .Field("targetGraphic", &Selectable::targetGraphic)
        .Method("IsInteractable", &Selectable::IsInteractable)
        .Method("Select", &Selectable::Select);
    x.Class<Button>("Engine.UI.Button").Base<Selectable>().Field("onClick", &Button::onClick);
    // The limits and wholeNumbers have setters, as the value does, so the slider gets a chance to
    // react when its range changes. value and normalizedValue are two views with a setter each.
    x.Class<Slider>("Engine.UI.Slider")
        .Base<Selectable>()
        .Property("value", &Slider::value, &Slider::set_value)
        .Property("normalizedValue", &Slider::normalizedValue, &Slider::set_normalizedValue)
        .Property("minValue", &Slider::minValue, &Slider::set_minValue)
        .Property("maxValue", &Slider::maxValue, &Slider::set_maxValue)
        .Property("wholeNumbers", &Slider::wholeNumbers, &Slider::set_wholeNumbers)
        .Method("SetValueWithoutNotify", &Slider::SetValueWithoutNotify)
        .Field("onValueChanged", &Slider::onValueChanged);
    // isOn and group are written through setters, so the toggle can act on the change; graphic is
    // a plain member.
    x.Class<Toggle>("Engine.UI.Toggle")
        .Base<Selectable>()
        .Property("isOn", &Toggle::isOn, &Toggle::set_isOn)
        .Property("group", &Toggle::group, &Toggle::set_group)
        .Field("graphic", &Toggle::graphic)
        .Method("SetIsOnWithoutNotify", &Toggle::SetIsOnWithoutNotify)
        .Field("onValueChanged", &Toggle::onValueChanged);
    // SetAllTogglesOff is wrapped so that the call is made with no arguments: a member pointer
    // carries no default arguments, while a direct call can use them.
    x.Class<ToggleGroup>("Engine.UI.ToggleGroup")
        .Base<Component>()
        .Field("allowSwitchOff", &ToggleGroup::allowSwitchOff)
        .Method("AnyTogglesOn", &ToggleGroup::AnyTogglesOn)
        .Method("ActiveToggles", &ToggleGroup::ActiveToggles)
        .Method("SetAllTogglesOff", [](ToggleGroup& g) { g.SetAllTogglesOff(); });
    // An option starts from its text with a null image; a script that wants a picture assigns
    // image afterwards.
    x.Class<Dropdown::OptionData>("Engine.UI.Dropdown.OptionData")
        .Factory([](const std::string& text) { return Dropdown::OptionData{text, nullptr}; })
        .Field("text", &Dropdown::OptionData::text)
        .Field("image", &Dropdown::OptionData::image);
    // options is a plain member, so replacing the list runs no dropdown code; AddOptions,
    // ClearOptions and RefreshShownValue are there as calls. IsExpanded is read as a property
    // despite its method-like name, whereas Show and Hide are called.
    x.Class<Dropdown>("Engine.UI.Dropdown")
        .Base<Selectable>()
        .Field("options", &Dropdown::options)
        .Property("value", &Dropdown::value, &Dropdown::set_value)
        .Field("captionText", &Dropdown::captionText)
        .Field("itemText", &Dropdown::itemText)
        .Field("onValueChanged", &Dropdown::onValueChanged)
        .Method("SetValueWithoutNotify", &Dropdown::SetValueWithoutNotify)
        .Method("AddOptions", &Dropdown::AddOptions)
        .Method("ClearOptions", &Dropdown::ClearOptions)
        .Method("RefreshShownValue", &Dropdown::RefreshShownValue)
        .Method("Show", &Dropdown::Show)
        .Method("Hide", &Dropdown::Hide)
        .Property("IsExpanded", &Dropdown::IsExpanded);
    // Assigning text skips the validator, while AppendText runs each character through it. A
    // contentType outside 0 to 9 is ignored; a valid one redraws nothing, so switching to 7,
    // Password, shows stars from the next text change on. Likewise, a lower characterLimit cuts
    // existing text only when a text is next set. An assigned onValidateInput takes the place of
    // the content type's rule altogether.
    x.Class<InputField>("Engine.UI.InputField")
        .Base<Selectable>()
        .Property("text", &InputField::text, &InputField::set_text)
        .Field("textComponent", &InputField::textComponent)
        .Field("characterLimit", &InputField::characterLimit)
        .Field("readOnly", &InputField::readOnly)
        .Property("isFocused", &InputField::isFocused)
        .Property("caretPosition", &InputField::caretPosition, &InputField::set_caretPosition)
        .Property("contentType", [](const InputField& f) { return static_cast<int>(f.contentType); },
                  [](InputField& f, int v) { if (v >= 0 && v <= 9) f.contentType = static_cast<InputField::ContentType>(v); })
        .Property("onValidateInput", [](const InputField& f) { return f.onValidateInput; },
                  [](InputField& f, const InputField::Validator& v) { f.onValidateInput = v; })
        .Field("onValueChanged", &InputField::onValueChanged)
        .Field("onEndEdit", &InputField::onEndEdit)
        .Method("SetTextWithoutNotify", &InputField::SetTextWithoutNotify)
        .Method("ActivateInputField", &InputField::ActivateInputField)
        .Method("DeactivateInputField", &InputField::DeactivateInputField)
        .Method("AppendText", &InputField::AppendText);
    x.Class<ScrollRect>("Engine.UI.ScrollRect")
        .Base<Component>()
        .Field("horizontal", &ScrollRect::horizontal)
        .Field("vertical", &ScrollRect::vertical)
        .Field("scrollSensitivity", &ScrollRect::scrollSensitivity)
        .Property("content", [](const ScrollRect& s) -> std::shared_ptr<RectTransform> {
            // Null when no content is set, and also when its object has a transform of another
            // kind. There is no setter, so scripts can move the content but not exchange it.
            return s.content ? std::dynamic_pointer_cast<RectTransform>(s.content->gameObject().transformPtr()) : nullptr;
        })
        .Property("normalizedPosition", &ScrollRect::normalizedPosition, &ScrollRect::set_normalizedPosition)
        .Field("onValueChanged", &ScrollRect::onValueChanged);
}

// Event data reaches scripts as objects with writable members, so a handler can change what code
// running after it reads from the same event.
KZ9_LUA_EXPORTS(GuiEvents) {
    x.Class<BaseEventData>("Engine.EventSystems.BaseEventData")
        .Field("used", &BaseEventData::used)
        .Method("Use", &BaseEventData::Use)
        .Property("selectedObject", &BaseEventData::selectedObject);
    // Adds the pointer's state to the used flag and selected object of the base. The button is
    // converted to an integer and has no setter; InputField::OnPointerClick, for one, reacts to
    // the left button alone.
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
    // current is a static property whose function runs on each read, so a script that keeps the
    // result may hold an older system than a new read would give. IsPointerOverGameObject is
    // wrapped to be called without arguments, which a bound member pointer could not leave to
    // defaults.
    x.Class<EventSystem>("Engine.EventSystems.EventSystem")
        .Base<Component>()
        .StaticProperty("current", [] { return EventSystem::current(); })
        .Field("pixelDragThreshold", &EventSystem::pixelDragThreshold)
        .Property("currentSelectedGameObject", &EventSystem::currentSelectedGameObject)
        .Method("SetSelectedGameObject", &EventSystem::SetSelectedGameObject)
        .Method("IsPointerOverGameObject", [](const EventSystem& s) { return s.IsPointerOverGameObject(); })
        .Method("RaycastTop", &EventSystem::RaycastTop);
    // Describes one hit. The members are plain data, but isValid is a function of the result, so a
    // script tests it before using gameObject.
    x.Class<RaycastResult>("Engine.EventSystems.RaycastResult")
        .Field("gameObject", &RaycastResult::gameObject)
        .Field("screenPosition", &RaycastResult::screenPosition)
        .Field("worldPosition", &RaycastResult::worldPosition)
        .Field("sortingOrder", &RaycastResult::sortingOrder)
        .Field("depth", &RaycastResult::depth)
        .Property("isValid", &RaycastResult::isValid);
    // Registers the name and the base alone, so a script can refer to the component and use what
    // Component offers.
    x.Class<EventTrigger>("Engine.EventSystems.EventTrigger").Base<Component>();
    // graphic has a getter and no setter: scripts can reach the graphic from the effect but cannot
    // assign another.
    x.Class<BaseMeshEffect>("Engine.UI.BaseMeshEffect").Base<Component>().Property("graphic", &BaseMeshEffect::graphic);
}

}  // namespace kz9::engine
