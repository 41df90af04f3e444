#pragma once
// The UI clone's walk over a kind's field table: CloneAs copies every cloned entry and points
// references inside the copied tree at the copies once the whole tree exists. Kinds defined above
// the toolkit register through UiKinds.h.
#include <functional>
#include <map>
#include <memory>
#include <type_traits>
#include <typeindex>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/FieldTable.h"
#include "engine/core/GameObject.h"
#include "engine/gui/RectTransform.h"

namespace kz9::engine {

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
constexpr bool kCloneReference = requires(const CloneMap& m, const V& v) { m.Map(v); };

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
            if constexpr (kCloneReference<V>)
                if (e.cloned()) e.SetQuietly(*d, m.Map(e.Get(*d)));
        });
        if constexpr (requires { d->OnFieldsLoaded(); }) d->OnFieldsLoaded();
    });
    return d;
}

using UiCloneFn = std::function<std::shared_ptr<Component>(const Component&, GameObject&, CloneMap&)>;
// Adds a kind the clone copies; matched by the component's exact type, before the toolkit's kinds.
void RegisterUiCloneKind(std::type_index type, UiCloneFn fn);

}  // namespace kz9::engine
