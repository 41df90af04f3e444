/*
 * Implements the listener's lookup, its click forwarding and the editing of raw trigger entries. A
 * click without a handler makes no sound either; otherwise the sound comes before the handler.
 */
#include "scripting/input/UIEventListener.h"

#include "engine/console/Console.h"
#include "engine/core/GameObject.h"
#include "base/CommonVar.h"
#include "scripting/MainLua.h"

namespace kz9 {

using namespace engine;

std::shared_ptr<UIEventListener> UIEventListener::Get(GameObject& go, const std::optional<std::string>& sound) {
    auto l = go.GetComponent<UIEventListener>();
    if (!l) l = go.AddComponent<UIEventListener>();
    if (sound) l->Sound = *sound;
    return l;
}

void UIEventListener::OnPointerClick(PointerEventData& e) {
    if (!onClick) return;
    if (MainLua::UIClickSound) MainLua::UIClickSound(Sound, gameObject().name());
    onClick(e);
}

void UIEventListener::AddEventRaw(int kind, const RawHandler& handler) {
    if (kind < 0 || kind >= kEventTriggerTypeCount) {
        Console::Error("AddEventRaw: no event kind " + std::to_string(kind));
        return;
    }
    // A new entry is appended on each call, so adding one kind twice gives two entries.
    Entry entry;
    entry.eventID = static_cast<EventTriggerType>(kind);
    entry.callback += handler;
    triggers.push_back(std::move(entry));
}

void UIEventListener::RemoveEventRaw(int kind) {
    // Walks backwards so that erasing does not shift entries still to be visited: removing kind 2
    // from kinds 2, 5, 2 leaves 5. The index is signed because the loop ends at -1.
    for (int i = static_cast<int>(triggers.size()) - 1; i >= 0; --i) {
        if (static_cast<int>(triggers[static_cast<std::size_t>(i)].eventID) != kind) continue;
        triggers[static_cast<std::size_t>(i)].callback.Clear();
        triggers.erase(triggers.begin() + i);
    }
}

void UIEventListener::RemoveAllEventRaw() {
    for (int i = static_cast<int>(triggers.size()) - 1; i >= 0; --i) triggers[static_cast<std::size_t>(i)].callback.Clear();
    triggers.clear();
}

}  // namespace kz9
