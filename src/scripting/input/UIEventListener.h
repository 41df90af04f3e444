#pragma once
// Forwards a scene object's UI events to script handlers: click, press (down/up), hover
// (enter/exit), drag (0 begin, 1 move, 2 end) and drop. These nine kinds are handled here only; raw
// entries of the other kinds (scroll, select, submit, ...) are dispatched by the trigger base.
#include <memory>
#include <optional>
#include <string>

#include "engine/gui/EventTrigger.h"
#include "engine/lua/Delegate.h"

namespace kz9::engine { class GameObject; }

namespace kz9 {

class UIEventListener : public engine::EventTrigger {
public:
    using PointerHandler = engine::Delegate<void(engine::PointerEventData&)>;
    using FlagHandler = engine::Delegate<void(bool, engine::PointerEventData&)>;
    using DragHandler = engine::Delegate<void(int, engine::PointerEventData&)>;
    using RawHandler = engine::Delegate<void(engine::BaseEventData&)>;

    std::string TypeName() const override { return "UIEventListener"; }

    PointerHandler onClick;
    FlagHandler onHover;
    FlagHandler onPress;
    DragHandler onDrag;
    PointerHandler onDrop;
    std::string Sound;

    // The object's listener, added when missing; a given sound replaces Sound.
    static std::shared_ptr<UIEventListener> Get(engine::GameObject& go, const std::optional<std::string>& sound = std::nullopt);

    void AddClickEvent(const PointerHandler& h) { onClick += h; }
    void RemoveClickEvent(const PointerHandler& h) { onClick -= h; }
    void AddPressEvent(const FlagHandler& h) { onPress += h; }
    void RemovePressEvent(const FlagHandler& h) { onPress -= h; }
    void AddEventRaw(int eventTriggerType, const RawHandler& handler);
    void RemoveEventRaw(int eventTriggerType);
    void RemoveAllEventRaw();

    void OnPointerClick(engine::PointerEventData& e) override;
    void OnPointerDown(engine::PointerEventData& e) override { if (onPress) onPress(true, e); }
    void OnPointerUp(engine::PointerEventData& e) override { if (onPress) onPress(false, e); }
    void OnPointerEnter(engine::PointerEventData& e) override { if (onHover) onHover(true, e); }
    void OnPointerExit(engine::PointerEventData& e) override { if (onHover) onHover(false, e); }
    void OnBeginDrag(engine::PointerEventData& e) override { if (onDrag) onDrag(0, e); }
    void OnDrag(engine::PointerEventData& e) override { if (onDrag) onDrag(1, e); }
    void OnEndDrag(engine::PointerEventData& e) override { if (onDrag) onDrag(2, e); }
    void OnDrop(engine::PointerEventData& e) override { if (onDrop) onDrop(e); }
};

}  // namespace kz9
