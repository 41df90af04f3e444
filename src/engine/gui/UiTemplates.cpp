// Template kinds of the UI toolkit. Settings keys are the components' own field names; references
// to other nodes are paths relative to the node ("Fill Area/Fill", "../Toggle Group"), resolved
// once the whole template has been built. Unknown keys are errors, so a typo in a template fails
// loudly with the node's path.
#include <boost/describe/enumerators.hpp>
#include <boost/json.hpp>
#include <boost/mp11/algorithm.hpp>

#include <climits>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "engine/assets/TemplateRegistry.h"
#include "engine/gui/UiTemplateFields.h"
#include "engine/console/Console.h"
#include "engine/core/GameObject.h"
#include "engine/graphics/Font.h"
#include "engine/graphics/Material.h"
#include "engine/graphics/Sprite.h"
#include "engine/graphics/Texture.h"
#include "engine/core/World.h"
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
#include "engine/gui/TextEffects.h"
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

using namespace uitemplates;

// Creates the node first and then fills its rectangle from the settings, since the setters need an
// existing RectTransform. The caller gets either a finished object or an exception.
std::shared_ptr<GameObject> MakeRectObject(const std::string& name, const std::shared_ptr<GameObject>& parent,
                                           const json::object& s) {
    // The object is already attached to its parent from here on, so each failure below has to
    // remove it again.
    auto go = GameObject::CreateWith<RectTransform>(name, parent);
    auto* r = RectOf(*go);
    glm::vec3 pos3{0};
    bool hasPos = false;
    try {
    // The rectangle's own entries in table order, then the node's placement.
    json::object own;
    // The three placement keys are set aside because they are handled by hand further down.
    // Whatever remains in own has to be the name of a RectTransform field.
    for (auto& [key, val] : s)
        if (key != "anchoredPosition" && key != "rotation" && key != "scale") own[key] = val;
    // Checks all the names before any field is set, so an unknown key is reported ahead of a bad
    // value.
    for (auto& kv : own) {
        std::string_view key = kv.key();
        bool known = false;
        // A field that is not open to templates counts as unknown, and gives the same error as a
        // misspelt name.
        ForEachField<RectTransform>([&](const auto& e) { known = known || (e.inTemplates() && key == e.name); });
        if (!known) throw std::runtime_error("unknown setting \"" + std::string(key) + "\"");
    }
    // Walks the field table and looks each name up in the settings, not the other way round. The
    // fields are therefore set in table order, however the template orders its keys.
    ForEachField<RectTransform>([&](const auto& e) {
        using V = typename std::remove_cvref_t<decltype(e)>::Value;
        // Decided at compile time, so that Read is not instantiated for a value type it cannot
        // read.
        if constexpr (kReadable<V>) {
            if (!e.inTemplates()) return;
            if (auto it = own.find(e.name); it != own.end()) {
                try {
                    e.Set(*r, Read<V>(it->value()));
                } catch (const std::exception& ex) {
                    // Puts the field's name in front of the reader's message, which by itself
                    // would not tell which setting was wrong.
                    throw std::runtime_error("\"" + std::string(e.name) + "\": " + ex.what());
                }
            }
        }
    });
    // The position is only stored here, while rotation and scale are applied at once. A template
    // value [10, 20] becomes (10, 20, 0), and [10, 20, 5] keeps its own depth.
    Apply(s, {{"anchoredPosition", [&](auto& v) {
                   hasPos = true;
                   if (v.is_array() && v.get_array().size() == 3) { auto a = Nums<3>(v); pos3 = {a[0], a[1], a[2]}; }
                   else pos3 = {Vec2(v), 0};
               }},
              {"rotation", [&](auto& v) { auto a = Nums<3>(v); r->set_localEulerAngles({a[0], a[1], a[2]}); }},
              {"scale", [&](auto& v) { auto a = Nums<3>(v); r->set_localScale({a[0], a[1], a[2]}); }}},
          own);
    } catch (...) {
        DestroyImmediate(go);  // the template reports the error; nothing half-made stays
        throw;
    }
    // Placed last: the anchored position depends on the anchors and pivot set above.
    r->set_anchoredPosition3D(hasPos ? pos3 : glm::vec3(0));
    return go;
}

// Installs the factory for rectangle nodes and ties each component type to the kind name that
// templates use. A new component needs its line here before a template can name it.
void RegisterKinds() {
    TemplateRegistry::SetRectObjectFactory(&MakeRectObject);
    RegisterKind<Canvas>("Canvas");
    RegisterKind<CanvasScaler>("CanvasScaler");
    RegisterKind<CanvasGroup>("CanvasGroup");
    RegisterKind<Image>("Image");
    RegisterKind<RawImage>("RawImage");
    RegisterKind<Text>("Text");
    RegisterKind<Button>("Button");
    RegisterKind<Slider>("Slider");
    RegisterKind<Toggle>("Toggle");
    RegisterKind<ToggleGroup>("ToggleGroup");
    RegisterKind<Dropdown>("Dropdown");
    RegisterKind<InputField>("InputField");
    RegisterKind<ScrollRect>("ScrollRect");
    RegisterKind<GridLayoutGroup>("GridLayoutGroup");
    RegisterKind<TextVertical>("TextVertical");
    RegisterKind<TextGradient>("TextGradient");
    RegisterKind<CustomOutline>("CustomOutline");
    RegisterKind<TextSpacing>("TextSpacing");
    RegisterKind<EventSystem>("EventSystem");
    RegisterKind<EventTrigger>("EventTrigger");
}

// The constructor of this static object runs during static initialization, so the kinds are
// registered without anyone calling RegisterKinds.
struct Registrar {
    Registrar() { RegisterKinds(); }
} registrar;

}  // namespace

}  // namespace kz9::engine
