#pragma once
// Hierarchy look-ups the UI layer needs on top of GameObject's own.
#include <memory>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"

namespace kz9::engine {

// The first component of type T on the object or its nearest ancestor that has one (inactive
// objects included, as canvases and groups are looked up whatever their state).
template <class T>
std::shared_ptr<T> FindInParents(const GameObject& go) {
    for (const Transform* t = &go.transform(); t; t = t->parent())
        if (auto c = t->gameObject().GetComponent<T>()) return c;
    return nullptr;
}

// Depth of the object in its hierarchy (a root is 0).
inline int HierarchyDepth(const GameObject& go) {
    int d = 0;
    for (const Transform* t = go.transform().parent(); t; t = t->parent()) ++d;
    return d;
}

}  // namespace kz9::engine
