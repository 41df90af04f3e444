/*
 * Gives scripts one destruction callback per scene object: Get shares one listener, so handlers
 * belong in AddCallback, while GetOne adds an independent listener on every call.
 */
#include "scripting/input/GoEventListener.h"

#include "engine/core/GameObject.h"
#include "base/CommonVar.h"
#include "scripting/MainLua.h"

namespace kz9 {

std::shared_ptr<GoEventListener> GoEventListener::Get(engine::GameObject& go) {
    auto l = go.GetComponent<GoEventListener>();
    return l ? l : go.AddComponent<GoEventListener>();
}

std::shared_ptr<GoEventListener> GoEventListener::GetOne(engine::GameObject& go) {
    return go.AddComponent<GoEventListener>();
}

void GoEventListener::OnDestroy() {
    if (onDestroy && !CommonVar::IsQuitApp) onDestroy();
}

}  // namespace kz9
