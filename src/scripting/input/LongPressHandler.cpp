/*
 * Runs a timed routine from press to release: the press clears _isUp and starts the wait, and a
 * release before it ends, say after 0.3 seconds, stops it, so no handler runs.
 */
#include "scripting/input/LongPressHandler.h"

#include "engine/core/GameObject.h"
#include "engine/core/World.h"

namespace kz9 {

using namespace engine;

std::shared_ptr<LongPressHandler> LongPressHandler::Get(GameObject& go, const std::optional<std::string>& sound) {
    auto h = go.GetComponent<LongPressHandler>();
    if (!h) h = go.AddComponent<LongPressHandler>();
    h->Sound = sound.value_or(std::string());
    return h;
}

void LongPressHandler::OnPointerDown(PointerEventData& e) {
    _isUp = false;
    StartRoutine(WaitHold(e));
}

// Takes the event by value because the routine outlives the call that passed the reference.
Routine LongPressHandler::WaitHold(PointerEventData e) {
    co_await WaitForSeconds{kHoldTime};
    if (!_isUp && onLongPressClick) onLongPressClick(e);
}

void LongPressHandler::OnPointerUp(PointerEventData&) {
    _isUp = true;
    StopAllRoutines();
}

void LongPressHandler::RemoveAllHandler() {
    onLongPressClick.Clear();
    DestroyImmediate(std::static_pointer_cast<Component>(shared_from_this()));
}

}  // namespace kz9
