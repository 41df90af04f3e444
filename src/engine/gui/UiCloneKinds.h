#pragma once
// Host components, most of them built on the UI toolkit's kinds, join the UI clone here: a copy
// keeps their own kind and fields instead of being copied as the toolkit's base (or left out).
// Register each kind before its bases, from the host folder's own .cpp:
//   engine::RegisterClonedKind<PlimInputField>();
#include <functional>
#include <map>
#include <memory>
#include <type_traits>
#include <vector>

#include "engine/core/FieldTable.h"
#include "engine/core/GameObject.h"
#include "engine/gui/RectTransform.h"

namespace kz9::engine {

namespace uiclone {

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

using Cloner = std::shared_ptr<Component> (*)(const Component& source, GameObject& copy, CloneMap& map);
void AddClonedKind(Cloner clone);

}  // namespace uiclone

template <class T>
void RegisterClonedKind() {
    uiclone::AddClonedKind([](const Component& c, GameObject& go, uiclone::CloneMap& map) -> std::shared_ptr<Component> {
        auto* s = dynamic_cast<const T*>(&c);
        return s ? uiclone::CloneAs<T>(*s, go, map) : nullptr;
    });
}

}  // namespace kz9::engine
