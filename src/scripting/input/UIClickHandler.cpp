/*
 * Sorts clicks into single and double ones by the time between them. OnPointerClick decides at
 * once or starts DelayedClick, and the two communicate through the timing and flag fields.
 */
#include "scripting/input/UIClickHandler.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "base/CommonVar.h"
#include "scripting/MainLua.h"

namespace kz9 {

using namespace engine;

std::shared_ptr<UIClickHandler> UIClickHandler::Get(GameObject& go, const std::optional<std::string>& sound) {
    auto h = go.GetComponent<UIClickHandler>();
    if (!h) h = go.AddComponent<UIClickHandler>();
    if (sound) h->Sound = *sound;
    return h;
}

void UIClickHandler::OnPointerClick(PointerEventData& e) {
    // A _lastClickTime of 0 means no click is pending, so this one starts a new pair.
    if (std::fabs(_lastClickTime) < 1e-6f) {
        _isClick = false;
        _lastClickTime = e.clickTime;
    } else {
        _fixTime = e.clickTime - _lastClickTime;
    }
    // Clicks at 10.0 and 10.1 give a _fixTime of about 0.1, which is inside the window.
    if (onDoublePointerClick && _fixTime > 0 && _fixTime < kDoubleClickWindow) {
        if (_isClick) return;
        onDoublePointerClick(e);
        // Tells the routine started by the first click to skip its single click.
        _isDoubleClick = true;
        _lastClickTime = 0;
        _fixTime = 0;
        return;
    }
    if (onPointerClick) {
        if (onDoublePointerClick) StartRoutine(DelayedClick(e));
        else ClickCallback(e);
    }
}

Routine UIClickHandler::DelayedClick(PointerEventData e) {
    co_await WaitForSeconds{kDoubleClickWindow};
    if (!_isDoubleClick) ClickCallback(e);
    _isDoubleClick = false;
    _isClick = true;
    _lastClickTime = 0;
    _fixTime = 0;
}

void UIClickHandler::ClickCallback(PointerEventData& e) {
    if (MainLua::UIClickSound) MainLua::UIClickSound(Sound, gameObject().name());
    // Tested again because the handler may have been removed during the wait.
    if (onPointerClick) onPointerClick(e);
}

void UIClickHandler::RemoveAllHandler() {
    onPointerClick.Clear();
    onDoublePointerClick.Clear();
    DestroyImmediate(std::static_pointer_cast<Component>(shared_from_this()));
}

}  // namespace kz9
