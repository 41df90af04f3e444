/*
 * Copies a tree in three passes. CloneNode builds inactive nodes depth first, filling a CloneMap
 * with source-to-copy pairs and queued fixups; the fixups then swap references to source objects
 * for their copies; RestoreActive finally gives the copies their sources' active flags. The map
 * lives for one CloneUiTree call, while the list of host kinds is shared by all calls.
 */
#include "engine/gui/UiClone.h"
#include "engine/gui/UiCloneKinds.h"

#include <functional>
#include <map>
#include <vector>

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
#include "engine/gui/GridLayoutGroup.h"
#include "engine/gui/TextEffects.h"
#include "engine/gui/Image.h"
#include "engine/gui/RawImage.h"
#include "engine/gui/RectTransform.h"
#include "engine/gui/InputField.h"
#include "engine/gui/ScrollRect.h"
#include "engine/gui/Slider.h"
#include "engine/gui/Text.h"
#include "engine/gui/Toggle.h"
#include "engine/gui/ToggleGroup.h"

namespace kz9::engine {

namespace {

using namespace uiclone;

// The toolkit's kinds, each before its bases.
template <class... T>
struct Kinds {
    static std::shared_ptr<Component> Clone(const Component& c, GameObject& go, CloneMap& map) {
        // The fold runs left to right and stops trying once out is set, so the first matching kind
        // wins. The dynamic_cast in Try also accepts derived types, which is why the order of
        // kinds matters.
        std::shared_ptr<Component> out;
        ((out = out ? out : Try<T>(c, go, map)), ...);
        return out;
    }
    template <class K>
    static std::shared_ptr<Component> Try(const Component& c, GameObject& go, CloneMap& map) {
        auto* s = dynamic_cast<const K*>(&c);
        return s ? CloneAs<K>(*s, go, map) : nullptr;
    }
};
using ClonedKinds = Kinds<Text, Image, RawImage, Toggle, Button, Slider, Dropdown, InputField, ScrollRect,
                          CanvasGroup, Canvas, CanvasScaler, ToggleGroup, GridLayoutGroup,
                          TextVertical, TextGradient, CustomOutline, TextSpacing>;

std::vector<Cloner>& HostKinds() {
    // A function-local static is built on first use, so a registrar may run during the static
    // initialisation of another source file.
    static std::vector<Cloner> kinds;
    return kinds;
}

// Host kinds first: they are built on the toolkit's and would otherwise be copied as their base.
std::shared_ptr<Component> CloneComponent(const Component& c, GameObject& go, CloneMap& map) {
    for (Cloner clone : HostKinds())
        if (auto d = clone(c, go, map)) return d;
    return ClonedKinds::Clone(c, go, map);
}

std::shared_ptr<GameObject> CloneNode(const GameObject& src, const std::shared_ptr<GameObject>& parent, CloneMap& map) {
    auto* srcRect = RectOf(src);
    auto go = srcRect ? GameObject::CreateWith<RectTransform>(src.name(), parent) : GameObject::Create(src.name(), parent);
    go->SetActive(false);  // components are added quietly and wake when the copy is complete
    ForEachField<GameObject>([&](const auto& e) {
        if (e.cloned()) e.Set(*go, e.Get(src));
    });
    map.transforms[&src.transform()] = &go->transform();
    if (auto* r = RectOf(*go); r && srcRect) {
        ForEachField<RectTransform>([&](const auto& e) {
            if (e.cloned()) e.Set(*r, e.Get(*srcRect));
        });
    } else {
        ForEachField<Transform>([&](const auto& e) {
            if (e.cloned()) e.Set(go->transform(), e.Get(src.transform()));
        });
    }
    // A component that no kind matches gives null and stays out of the map, so references to it
    // keep pointing at the source's component.
    for (auto& c : src.components())
        if (!c->IsDestroyed())
            if (auto d = CloneComponent(*c, *go, map)) map.components[c.get()] = d;
    // Children are copied in the source's order, which lets RestoreActive pair them by index.
    for (Transform* child : src.transform().children()) CloneNode(child->gameObject(), go, map);
    return go;
}

void RestoreActive(GameObject& copy, const GameObject& src) {
    auto& dc = copy.transform().children();
    auto& sc = src.transform().children();
    // Children get their flags while the root copy is still inactive, so nothing wakes until the
    // root's own flag is set last.
    for (std::size_t i = 0; i < dc.size() && i < sc.size(); ++i) RestoreActive(dc[i]->gameObject(), sc[i]->gameObject());
    copy.SetActive(src.activeSelf());
}

}  // namespace

void uiclone::AddClonedKind(Cloner clone) { HostKinds().push_back(clone); }

std::shared_ptr<GameObject> CloneUiTree(const GameObject& source, const std::shared_ptr<GameObject>& parent) {
    CloneMap map;
    auto root = CloneNode(source, parent, map);
    // Runs before activation, so that components wake with their references already pointing
    // inside the copy.
    for (auto& f : map.fixups) f(map);
    RestoreActive(*root, source);
    return root;
}

}  // namespace kz9::engine
