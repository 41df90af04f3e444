// The UI events for scripts: Engine.EventSystems.* (event data, the dispatcher, triggers).
#include "engine/lua/LuaExport.h"

#include "engine/core/GameObject.h"
#include "engine/gui/EventSystem.h"
#include "engine/gui/EventTrigger.h"

namespace kz9::engine {

// Member pointers and lambdas are mixed on purpose: a lambda appears where a value must be
// converted, a default argument filled in or a static function called.
KZ9_LUA_EXPORTS(GuiEvents) {
    x.Class<BaseEventData>("Engine.EventSystems.BaseEventData")
        .Field("used", &BaseEventData::used)
        .Method("Use", &BaseEventData::Use)
        .Property("selectedObject", &BaseEventData::selectedObject);
    // The button goes out as a plain integer, so scripts compare it with numbers and need no enum
    // registered for it.
    x.Class<PointerEventData>("Engine.EventSystems.PointerEventData")
        .Base<BaseEventData>()
        .Field("pointerId", &PointerEventData::pointerId)
        .Field("position", &PointerEventData::position)
        .Field("delta", &PointerEventData::delta)
        .Field("pressPosition", &PointerEventData::pressPosition)
        .Field("scrollDelta", &PointerEventData::scrollDelta)
        .Field("clickTime", &PointerEventData::clickTime)
        .Field("clickCount", &PointerEventData::clickCount)
        .Field("dragging", &PointerEventData::dragging)
        .Field("eligibleForClick", &PointerEventData::eligibleForClick)
        .Field("pointerEnter", &PointerEventData::pointerEnter)
        .Field("pointerPress", &PointerEventData::pointerPress)
        .Field("pointerDrag", &PointerEventData::pointerDrag)
        .Property("button", [](const PointerEventData& e) { return static_cast<int>(e.button); });
    // The threshold comes through Fields() from the class's field table. A member pointer carries
    // no default arguments, so IsPointerOverGameObject is wrapped; scripts call it with no id and
    // ask about pointer -1. The current dispatcher may be null, as it is when none is enabled.
    x.Class<EventSystem>("Engine.EventSystems.EventSystem")
        .Base<Component>()
        .StaticProperty("current", [] { return EventSystem::current(); })
        .Fields()
        .Property("currentSelectedGameObject", &EventSystem::currentSelectedGameObject)
        .Method("SetSelectedGameObject", &EventSystem::SetSelectedGameObject)
        .Method("IsPointerOverGameObject", [](const EventSystem& s) { return s.IsPointerOverGameObject(); })
        .Method("RaycastTop", &EventSystem::RaycastTop);
    // A plain result record; RaycastTop above returns just the object, not this record.
    x.Class<RaycastResult>("Engine.EventSystems.RaycastResult")
        .Field("gameObject", &RaycastResult::gameObject)
        .Field("screenPosition", &RaycastResult::screenPosition)
        .Field("worldPosition", &RaycastResult::worldPosition)
        .Field("sortingOrder", &RaycastResult::sortingOrder)
        .Field("depth", &RaycastResult::depth)
        .Property("isValid", &RaycastResult::isValid);
    // Only the type and its Component base are registered here; the entry list and the handler
    // methods are not part of this export.
    x.Class<EventTrigger>("Engine.EventSystems.EventTrigger").Base<Component>();
}

}  // namespace kz9::engine
