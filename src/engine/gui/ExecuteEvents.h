#pragma once
// Sends one event to the components of an object (Execute) or of its nearest ancestor that handles
// it (ExecuteHierarchy). Only active and enabled components receive events; an error in a handler is
// reported and the other handlers still run.
#include <exception>
#include <memory>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/gui/EventHandlers.h"

namespace kz9::engine {

namespace detail {
void ReportHandlerError(const std::exception& e);
}

template <class I>
bool CanHandle(const GameObject& go) {
    if (!go.activeInHierarchy()) return false;
    for (auto& c : go.components())
        if (dynamic_cast<I*>(c.get()) && c->isActiveAndEnabled()) return true;
    return false;
}

template <class I, class F>
bool Execute(const std::shared_ptr<GameObject>& go, F&& call) {
    if (!go || go->IsDestroyed() || !go->activeInHierarchy()) return false;
    std::vector<std::shared_ptr<Component>> targets;
    for (auto& c : go->components())
        if (dynamic_cast<I*>(c.get()) && c->isActiveAndEnabled()) targets.push_back(c);
    for (auto& c : targets) {
        if (c->IsDestroyed() || !c->isActiveAndEnabled()) continue;
        try {
            call(*dynamic_cast<I*>(c.get()));
        } catch (const std::exception& e) {
            detail::ReportHandlerError(e);
        }
    }
    return !targets.empty();
}

// The object itself or its nearest ancestor with a handler of I.
template <class I>
std::shared_ptr<GameObject> GetEventHandler(const std::shared_ptr<GameObject>& go) {
    for (Transform* t = go ? &go->transform() : nullptr; t; t = t->parent())
        if (CanHandle<I>(t->gameObject())) return t->gameObject().shared_from_this();
    return nullptr;
}

template <class I, class F>
std::shared_ptr<GameObject> ExecuteHierarchy(const std::shared_ptr<GameObject>& go, F&& call) {
    auto target = GetEventHandler<I>(go);
    if (target) Execute<I>(target, call);
    return target;
}

}  // namespace kz9::engine
