// Template kinds of the UI toolkit. Settings keys are the components' own field names; references
// to other nodes are paths relative to the node ("Fill Area/Fill", "../Toggle Group"), resolved
// once the whole template has been built. Unknown keys are errors, so a typo in a template fails
// loudly with the node's path.
#include <boost/json.hpp>

#include <climits>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/assets/TemplateRegistry.h"
#include "engine/console/Console.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/gui/Button.h"
#include "engine/gui/Canvas.h"
#include "engine/gui/CanvasGroup.h"
#include "engine/gui/CanvasScaler.h"
#include "engine/gui/Dropdown.h"
#include "engine/gui/EventSystem.h"
#include "engine/gui/EventTrigger.h"
#include "engine/gui/Image.h"
#include "engine/gui/InputField.h"
#include "engine/gui/GridLayoutGroup.h"
#include "engine/gui/RawImage.h"
#include "engine/gui/RectTransform.h"
#include "engine/gui/ScrollRect.h"
#include "engine/gui/Slider.h"
#include "engine/gui/Text.h"
#include "engine/gui/Toggle.h"
#include "engine/gui/ToggleGroup.h"

namespace kz9::engine {

namespace json = boost::json;

namespace {

// ---- reading settings ----
// Template numbers come from downloaded archives: each is range-checked before it is converted.
float Num(const json::value& v) {
    if (!v.is_number()) throw std::runtime_error("expected a number");
    double d = v.to_number<double>();
    if (!(std::fabs(d) <= std::numeric_limits<float>::max())) throw std::runtime_error("number out of range");
    return static_cast<float>(d);
}
int Int(const json::value& v) {
    if (!v.is_number()) throw std::runtime_error("expected an integer");
    double d = v.is_double() ? v.get_double() : 0;
    if (v.is_int64() ? v.get_int64() < INT_MIN || v.get_int64() > INT_MAX
        : v.is_uint64() ? v.get_uint64() > static_cast<std::uint64_t>(INT_MAX)
                        : !(d > INT_MIN - 1.0 && d < INT_MAX + 1.0))
        throw std::runtime_error("integer " + json::serialize(v) + " is out of range");
    return v.is_double() ? static_cast<int>(d) : static_cast<int>(v.to_number<std::int64_t>());
}
bool Bool(const json::value& v) {
    if (!v.is_bool()) throw std::runtime_error("expected true or false");
    return v.get_bool();
}
std::string Str(const json::value& v) {
    if (!v.is_string()) throw std::runtime_error("expected a string");
    return std::string(v.get_string());
}
template <int N>
std::array<float, N> Nums(const json::value& v) {
    if (!v.is_array() || v.get_array().size() != N)
        throw std::runtime_error("expected an array of " + std::to_string(N) + " numbers");
    std::array<float, N> out{};
    for (int i = 0; i < N; ++i) out[i] = Num(v.get_array()[static_cast<std::size_t>(i)]);
    return out;
}
glm::vec2 Vec2(const json::value& v) { auto a = Nums<2>(v); return {a[0], a[1]}; }
Color Col(const json::value& v) {
    if (v.is_string()) {
        auto c = ParseHtmlColor(v.get_string());
        if (!c) throw std::runtime_error("not a colour: " + Str(v));
        return *c;
    }
    if (v.is_array() && v.get_array().size() == 3) { auto a = Nums<3>(v); return {a[0], a[1], a[2], 1}; }
    auto a = Nums<4>(v);
    return {a[0], a[1], a[2], a[3]};
}
TextAnchor Anchor(const json::value& v) {
    static const char* names[] = {"UpperLeft", "UpperCenter", "UpperRight", "MiddleLeft", "MiddleCenter",
                                  "MiddleRight", "LowerLeft", "LowerCenter", "LowerRight"};
    if (v.is_string()) {
        for (int i = 0; i < 9; ++i)
            if (v.get_string() == names[i]) return static_cast<TextAnchor>(i);
        throw std::runtime_error("not an alignment: " + Str(v));
    }
    int i = Int(v);
    if (i < 0 || i > 8) throw std::runtime_error("alignment must be 0 to 8");
    return static_cast<TextAnchor>(i);
}
template <class E>
E Enum(const json::value& v, int count) {
    int i = Int(v);
    if (i < 0 || i >= count) throw std::runtime_error("value " + std::to_string(i) + " is out of range");
    return static_cast<E>(i);
}

using Setter = std::function<void(const json::value&)>;
void Apply(const json::object& s, const std::vector<std::pair<const char*, Setter>>& fields) {
    for (auto& [key, val] : s) {
        bool known = false;
        for (auto& [name, set] : fields)
            if (key == name) {
                try {
                    set(val);
                } catch (const std::exception& e) {
                    throw std::runtime_error("\"" + std::string(key) + "\": " + e.what());
                }
                known = true;
                break;
            }
        if (!known) throw std::runtime_error("unknown setting \"" + std::string(key) + "\"");
    }
}

// ---- references between nodes ----
Transform* FindRelative(Transform& from, const std::string& path) {
    Transform* t = &from;
    std::string rest = path;
    while (rest.rfind("../", 0) == 0 || rest == "..") {
        t = t->parent();
        if (!t) return nullptr;
        rest = rest.size() > 2 ? rest.substr(3) : "";
    }
    if (rest.empty() || rest == ".") return t;
    return t->Find(rest);
}

// Holds the references of a template under construction; resolves them when the template's root
// wakes, that is once the whole tree exists.
class UiRefResolver : public Component {
public:
    struct Ref {
        std::weak_ptr<GameObject> from;
        std::string path;
        std::function<void(Transform&)> set;
    };
    std::string TypeName() const override { return "UiRefResolver"; }
    bool IsBehaviour() const override { return false; }
    void Awake() override { ResolveAll(refs); }
    static void ResolveAll(std::vector<Ref>& list) {
        auto pending = std::move(list);
        list.clear();
        for (auto& r : pending) {
            auto go = r.from.lock();
            if (IsNil(go)) continue;
            if (Transform* t = FindRelative(go->transform(), r.path)) r.set(*t);
            else Console::Warning("UI template: \"" + go->name() + "\" refers to the missing node \"" + r.path + "\"");
        }
    }
    std::vector<Ref> refs;
};

void DeferRef(GameObject& go, const json::value& v, std::function<void(Transform&)> set) {
    std::string path = Str(v);
    // The highest inactive object above (the template's root while it is being built).
    GameObject* holder = nullptr;
    for (Transform* t = &go.transform(); t; t = t->parent())
        if (!t->gameObject().activeSelf()) holder = &t->gameObject();
    std::vector<UiRefResolver::Ref> now{{go.shared_from_this(), path, std::move(set)}};
    if (!holder) {
        UiRefResolver::ResolveAll(now);
        return;
    }
    auto r = holder->GetComponent<UiRefResolver>();
    if (!r) r = holder->AddComponent<UiRefResolver>();
    r->refs.push_back(std::move(now.front()));
}

// Setters hold their component, so a reference resolved late never writes into a freed one.
template <class C, class T>
std::function<void(Transform&)> SetComponent(std::shared_ptr<C> owner, std::shared_ptr<T> C::*field) {
    return [owner, field](Transform& t) { (*owner).*field = t.gameObject().GetComponent<T>(); };
}
template <class C>
std::function<void(Transform&)> SetRect(std::shared_ptr<C> owner, RectTransform* C::*field) {
    return [owner, field](Transform& t) { (*owner).*field = dynamic_cast<RectTransform*>(&t); };
}

std::vector<std::pair<const char*, Setter>> GraphicFields(Graphic& g) {
    return {{"color", [&g](auto& v) { g.set_color(Col(v)); }},
            {"raycastTarget", [&g](auto& v) { g.raycastTarget = Bool(v); }},
            {"enabled", [&g](auto& v) { g.set_enabled(Bool(v)); }}};
}
std::vector<std::pair<const char*, Setter>> SelectableFields(const std::shared_ptr<Selectable>& s, GameObject& go) {
    return {{"interactable", [s](auto& v) { s->set_interactable(Bool(v)); }},
            {"targetGraphic", [s, &go](auto& v) { DeferRef(go, v, SetComponent(s, &Selectable::targetGraphic)); }},
            {"enabled", [s](auto& v) { s->set_enabled(Bool(v)); }}};
}
template <class A, class B>
A Join(A a, const B& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

std::shared_ptr<GameObject> MakeRectObject(const std::string& name, const std::shared_ptr<GameObject>& parent,
                                           const json::object& s) {
    auto go = GameObject::CreateWith<RectTransform>(name, parent);
    auto* r = RectOf(*go);
    glm::vec3 pos3{0};
    bool hasPos = false;
    try {
    Apply(s, {{"anchorMin", [&](auto& v) { r->set_anchorMin(Vec2(v)); }},
              {"anchorMax", [&](auto& v) { r->set_anchorMax(Vec2(v)); }},
              {"pivot", [&](auto& v) { r->set_pivot(Vec2(v)); }},
              {"sizeDelta", [&](auto& v) { r->set_sizeDelta(Vec2(v)); }},
              {"anchoredPosition", [&](auto& v) {
                   hasPos = true;
                   if (v.is_array() && v.get_array().size() == 3) { auto a = Nums<3>(v); pos3 = {a[0], a[1], a[2]}; }
                   else pos3 = {Vec2(v), 0};
               }},
              {"rotation", [&](auto& v) { auto a = Nums<3>(v); r->set_localEulerAngles({a[0], a[1], a[2]}); }},
              {"scale", [&](auto& v) { auto a = Nums<3>(v); r->set_localScale({a[0], a[1], a[2]}); }}});
    } catch (...) {
        DestroyImmediate(go);  // the template reports the error; nothing half-made stays
        throw;
    }
    // Placed last: the anchored position depends on the anchors and pivot set above.
    r->set_anchoredPosition3D(hasPos ? pos3 : glm::vec3(0));
    return go;
}

void RegisterKinds() {
    TemplateRegistry::SetRectObjectFactory(&MakeRectObject);
    TemplateRegistry::Register("Canvas", [](GameObject& go, const json::object& s) {
        auto c = go.AddComponent<Canvas>();
        Apply(s, {{"renderMode", [&](auto& v) { c->renderMode = Enum<Canvas::RenderMode>(v, 3); }},
                  {"sortingOrder", [&](auto& v) { c->sortingOrder = Int(v); }},
                  {"overrideSorting", [&](auto& v) { c->overrideSorting = Bool(v); }},
                  {"referencePixelsPerUnit", [&](auto& v) { c->referencePixelsPerUnit = Num(v); }}});
    });
    TemplateRegistry::Register("CanvasScaler", [](GameObject& go, const json::object& s) {
        auto c = go.AddComponent<CanvasScaler>();
        Apply(s, {{"uiScaleMode", [&](auto& v) { c->uiScaleMode = Enum<CanvasScaler::ScaleMode>(v, 2); }},
                  {"scaleFactor", [&](auto& v) { c->scaleFactor = Num(v); }},
                  {"referenceResolution", [&](auto& v) { c->referenceResolution = Vec2(v); }},
                  {"matchWidthOrHeight", [&](auto& v) { c->matchWidthOrHeight = Num(v); }}});
    });
    TemplateRegistry::Register("CanvasGroup", [](GameObject& go, const json::object& s) {
        auto c = go.AddComponent<CanvasGroup>();
        Apply(s, {{"alpha", [&](auto& v) { c->alpha = Num(v); }},
                  {"interactable", [&](auto& v) { c->interactable = Bool(v); }},
                  {"blocksRaycasts", [&](auto& v) { c->blocksRaycasts = Bool(v); }},
                  {"ignoreParentGroups", [&](auto& v) { c->ignoreParentGroups = Bool(v); }}});
    });
    TemplateRegistry::Register("Image", [](GameObject& go, const json::object& s) {
        auto c = go.AddComponent<Image>();
        Apply(s, Join(GraphicFields(*c), std::vector<std::pair<const char*, Setter>>{
                      {"type", [&](auto& v) { c->set_type(Enum<Image::Type>(v, 4)); }},
                      {"fillMethod", [&](auto& v) { c->set_fillMethod(Enum<Image::FillMethod>(v, 2)); }},
                      {"fillAmount", [&](auto& v) { c->set_fillAmount(Num(v)); }},
                      {"preserveAspect", [&](auto& v) { c->preserveAspect = Bool(v); }}}));
    });
    TemplateRegistry::Register("RawImage", [](GameObject& go, const json::object& s) {
        auto c = go.AddComponent<RawImage>();
        Apply(s, Join(GraphicFields(*c), std::vector<std::pair<const char*, Setter>>{
                      {"uvRect", [&](auto& v) { auto a = Nums<4>(v); c->set_uvRect({a[0], a[1], a[2], a[3]}); }}}));
    });
    TemplateRegistry::Register("Text", [](GameObject& go, const json::object& s) {
        auto c = go.AddComponent<Text>();
        Apply(s, Join(GraphicFields(*c), std::vector<std::pair<const char*, Setter>>{
                      {"text", [&](auto& v) { c->set_text(Str(v)); }},
                      {"fontSize", [&](auto& v) { c->set_fontSize(Int(v)); }},
                      {"lineSpacing", [&](auto& v) { c->set_lineSpacing(Num(v)); }},
                      {"alignment", [&](auto& v) { c->set_alignment(Anchor(v)); }},
                      {"supportRichText", [&](auto& v) { c->set_supportRichText(Bool(v)); }},
                      {"horizontalOverflow", [&](auto& v) { c->set_horizontalOverflow(Enum<HorizontalWrapMode>(v, 2)); }},
                      {"verticalOverflow", [&](auto& v) { c->set_verticalOverflow(Enum<VerticalWrapMode>(v, 2)); }},
                      {"fontStyle", [&](auto& v) { c->set_fontStyle(Enum<FontStyle>(v, 4)); }}}));
    });
    TemplateRegistry::Register("Button", [](GameObject& go, const json::object& s) {
        auto c = go.AddComponent<Button>();
        Apply(s, SelectableFields(c, go));
    });
    TemplateRegistry::Register("Slider", [](GameObject& go, const json::object& s) {
        auto c = go.AddComponent<Slider>();
        float value = 0;
        Apply(s, Join(SelectableFields(c, go), std::vector<std::pair<const char*, Setter>>{
                      {"minValue", [&](auto& v) { c->set_minValue(Num(v)); }},
                      {"maxValue", [&](auto& v) { c->set_maxValue(Num(v)); }},
                      {"wholeNumbers", [&](auto& v) { c->set_wholeNumbers(Bool(v)); }},
                      {"value", [&](auto& v) { value = Num(v); }},
                      {"direction", [&](auto& v) { c->direction = Enum<Slider::Direction>(v, 4); }},
                      {"fillRect", [&](auto& v) { DeferRef(go, v, [c](Transform& t) {
                           c->fillRect = dynamic_cast<RectTransform*>(&t); c->UpdateVisuals(); }); }},
                      {"handleRect", [&](auto& v) { DeferRef(go, v, [c](Transform& t) {
                           c->handleRect = dynamic_cast<RectTransform*>(&t); c->UpdateVisuals(); }); }}}));
        c->SetValueWithoutNotify(value);
    });
    TemplateRegistry::Register("Toggle", [](GameObject& go, const json::object& s) {
        auto c = go.AddComponent<Toggle>();
        Apply(s, Join(SelectableFields(c, go), std::vector<std::pair<const char*, Setter>>{
                      {"isOn", [&](auto& v) { c->SetIsOnWithoutNotify(Bool(v)); }},
                      {"graphic", [&](auto& v) { DeferRef(go, v, [c](Transform& t) {
                           c->graphic = t.gameObject().GetComponent<Graphic>();
                           if (c->graphic) c->graphic->set_enabled(c->isOn()); }); }},
                      {"group", [&](auto& v) { DeferRef(go, v, [c](Transform& t) {
                           c->set_group(t.gameObject().GetComponent<ToggleGroup>()); }); }}}));
    });
    TemplateRegistry::Register("ToggleGroup", [](GameObject& go, const json::object& s) {
        auto c = go.AddComponent<ToggleGroup>();
        Apply(s, {{"allowSwitchOff", [&](auto& v) { c->allowSwitchOff = Bool(v); }}});
    });
    TemplateRegistry::Register("Dropdown", [](GameObject& go, const json::object& s) {
        auto c = go.AddComponent<Dropdown>();
        int value = 0;
        Apply(s, Join(SelectableFields(c, go), std::vector<std::pair<const char*, Setter>>{
                      {"options", [&](auto& v) {
                           if (!v.is_array()) throw std::runtime_error("expected an array of strings");
                           for (auto& o : v.get_array()) c->options.push_back({Str(o), nullptr});
                       }},
                      {"value", [&](auto& v) { value = Int(v); }},
                      {"template", [&](auto& v) { DeferRef(go, v, SetRect(c, &Dropdown::templateRect)); }},
                      {"captionText", [&](auto& v) { DeferRef(go, v, [c](Transform& t) {
                           c->captionText = t.gameObject().GetComponent<Text>(); c->RefreshShownValue(); }); }},
                      {"captionImage", [&](auto& v) { DeferRef(go, v, SetComponent(c, &Dropdown::captionImage)); }},
                      {"itemText", [&](auto& v) { DeferRef(go, v, SetComponent(c, &Dropdown::itemText)); }},
                      {"itemImage", [&](auto& v) { DeferRef(go, v, SetComponent(c, &Dropdown::itemImage)); }}}));
        c->SetValueWithoutNotify(value);
    });
    TemplateRegistry::Register("InputField", [](GameObject& go, const json::object& s) {
        auto c = go.AddComponent<InputField>();
        std::string text;
        Apply(s, Join(SelectableFields(c, go), std::vector<std::pair<const char*, Setter>>{
                      {"text", [&](auto& v) { text = Str(v); }},
                      {"characterLimit", [&](auto& v) { c->characterLimit = Int(v); }},
                      {"contentType", [&](auto& v) { c->contentType = Enum<InputField::ContentType>(v, 10); }},
                      {"lineType", [&](auto& v) { c->lineType = Enum<InputField::LineType>(v, 3); }},
                      {"readOnly", [&](auto& v) { c->readOnly = Bool(v); }},
                      {"textComponent", [&](auto& v) { DeferRef(go, v, [c](Transform& t) {
                           c->textComponent = t.gameObject().GetComponent<Text>();
                           c->SetTextWithoutNotify(c->text()); }); }},
                      {"placeholder", [&](auto& v) { DeferRef(go, v, SetComponent(c, &InputField::placeholder)); }}}));
        c->SetTextWithoutNotify(text);
    });
    TemplateRegistry::Register("ScrollRect", [](GameObject& go, const json::object& s) {
        auto c = go.AddComponent<ScrollRect>();
        Apply(s, {{"content", [&](auto& v) { DeferRef(go, v, SetRect(c, &ScrollRect::content)); }},
                  {"viewport", [&](auto& v) { DeferRef(go, v, SetRect(c, &ScrollRect::viewport)); }},
                  {"horizontal", [&](auto& v) { c->horizontal = Bool(v); }},
                  {"vertical", [&](auto& v) { c->vertical = Bool(v); }},
                  {"movementType", [&](auto& v) { c->movementType = Enum<ScrollRect::MovementType>(v, 3); }},
                  {"scrollSensitivity", [&](auto& v) { c->scrollSensitivity = Num(v); }}});
    });
    TemplateRegistry::Register("GridLayoutGroup", [](GameObject& go, const json::object& s) {
        auto c = go.AddComponent<GridLayoutGroup>();
        Apply(s, {{"cellSize", [&](auto& v) { c->cellSize = Vec2(v); }},
                  {"spacing", [&](auto& v) { c->spacing = Vec2(v); }},
                  {"startCorner", [&](auto& v) { c->startCorner = Enum<GridLayoutGroup::Corner>(v, 4); }},
                  {"startAxis", [&](auto& v) { c->startAxis = Enum<GridLayoutGroup::Axis>(v, 2); }},
                  {"constraint", [&](auto& v) { c->constraint = Enum<GridLayoutGroup::Constraint>(v, 3); }},
                  {"constraintCount", [&](auto& v) { c->constraintCount = Int(v); }},
                  {"childAlignment", [&](auto& v) { c->childAlignment = Anchor(v); }},
                  {"padding", [&](auto& v) {
                       if (!v.is_array() || v.get_array().size() != 4)
                           throw std::runtime_error("expected an array of 4 integers");
                       auto& a = v.get_array();
                       c->padding = {Int(a[0]), Int(a[1]), Int(a[2]), Int(a[3])};
                   }}});
    });
    TemplateRegistry::Register("EventSystem", [](GameObject& go, const json::object& s) {
        auto c = go.AddComponent<EventSystem>();
        Apply(s, {{"pixelDragThreshold", [&](auto& v) { c->pixelDragThreshold = Int(v); }}});
    });
    TemplateRegistry::Register("EventTrigger", [](GameObject& go, const json::object& s) {
        go.AddComponent<EventTrigger>();
        Apply(s, {});
    });
}

struct Registrar {
    Registrar() { RegisterKinds(); }
} registrar;

}  // namespace

}  // namespace kz9::engine
