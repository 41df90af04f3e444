/*
 * Passes life moments to script handlers through Call, which skips empty ones and hands over the
 * scene object. On destruction the handlers are emptied after onDestroy has run, and also during
 * shutdown, when the call itself is skipped.
 */
#include "scripting/input/UILifeEventListener.h"

#include "engine/core/GameObject.h"
#include "base/CommonVar.h"
#include "scripting/MainLua.h"

namespace kz9 {

std::shared_ptr<UILifeEventListener> UILifeEventListener::Get(engine::GameObject& go) {
    auto l = go.GetComponent<UILifeEventListener>();
    return l ? l : go.AddComponent<UILifeEventListener>();
}

void UILifeEventListener::Call(const Handler& h) {
    if (h) h(gameObjectPtr());
}

void UILifeEventListener::OnDisable() {
    if (!CommonVar::IsQuitApp) Call(onDisable);
}

void UILifeEventListener::OnDestroy() {
    if (!CommonVar::IsQuitApp) Call(onDestroy);
    onAwake.Clear();
    onStart.Clear();
    onEnable.Clear();
    onDisable.Clear();
    onDestroy.Clear();
}

}  // namespace kz9
