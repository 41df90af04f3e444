#include "engine/gui/UiClone.h"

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

struct CloneMap {
    std::map<const Component*, std::shared_ptr<Component>> components;
    std::map<const Transform*, Transform*> transforms;
    std::vector<std::function<void(const CloneMap&)>> fixups;  // run once the whole tree exists
    template <class T>
        requires std::is_base_of_v<Component, T>
    std::shared_ptr<T> Map(const std::shared_ptr<T>& c) const {
        if (!c) return nullptr;
        auto it = components.find(c.get());
        return it == components.end() ? c : std::dynamic_pointer_cast<T>(it->second);
    }
    RectTransform* Map(RectTransform* t) const {
        if (!t) return nullptr;
        auto it = transforms.find(t);
        return it == transforms.end() ? t : dynamic_cast<RectTransform*>(it->second);
    }
};

template <class V>
constexpr bool kReference = requires(const CloneMap& m, const V& v) { m.Map(v); };

// Copies every cloned entry of T's field table; references inside the tree are pointed at the
// copies once the whole tree exists.
template <class T>
std::shared_ptr<Component> CloneAs(const T& s, GameObject& go, CloneMap& map) {
    auto d = go.AddComponent<T>();
    ForEachField<T>([&](const auto& e) {
        if (e.cloned()) e.SetQuietly(*d, e.Get(s));
    });
    map.fixups.push_back([d](const CloneMap& m) {
        ForEachField<T>([&](const auto& e) {
            using V = typename std::remove_cvref_t<decltype(e)>::Value;
            if constexpr (kReference<V>)
                if (e.cloned()) e.SetQuietly(*d, m.Map(e.Get(*d)));
        });
        if constexpr (requires { d->OnFieldsLoaded(); }) d->OnFieldsLoaded();
    });
    return d;
}

// The toolkit's kinds, each before its bases.
template <class... T>
struct Kinds {
    static std::shared_ptr<Component> Clone(const Component& c, GameObject& go, CloneMap& map) {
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

std::shared_ptr<Component> CloneComponent(const Component& c, GameObject& go, CloneMap& map) {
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
    for (auto& c : src.components())
        if (!c->IsDestroyed())
            if (auto d = CloneComponent(*c, *go, map)) map.components[c.get()] = d;
    for (Transform* child : src.transform().children()) CloneNode(child->gameObject(), go, map);
    return go;
}

void RestoreActive(GameObject& copy, const GameObject& src) {
    auto& dc = copy.transform().children();
    auto& sc = src.transform().children();
    for (std::size_t i = 0; i < dc.size() && i < sc.size(); ++i) RestoreActive(dc[i]->gameObject(), sc[i]->gameObject());
    copy.SetActive(src.activeSelf());
}

}  // namespace

std::shared_ptr<GameObject> CloneUiTree(const GameObject& source, const std::shared_ptr<GameObject>& parent) {
    CloneMap map;
    auto root = CloneNode(source, parent, map);
    for (auto& f : map.fixups) f(map);
    RestoreActive(*root, source);
    return root;
}

}  // namespace kz9::engine
