#pragma once
// Calls its handler when a press is held for half a game second.
#include <memory>
#include <optional>
#include <string>

#include "engine/core/Component.h"
#include "engine/gui/EventHandlers.h"
#include "engine/lua/Delegate.h"

namespace kz9::engine { class GameObject; }

namespace kz9 {

class LongPressHandler : public engine::Component, public engine::IPointerDownHandler, public engine::IPointerUpHandler {
public:
    using PointerHandler = engine::Delegate<void(engine::PointerEventData&)>;
    static constexpr float kHoldTime = 0.5f;

    std::string TypeName() const override { return "LongPressHandler"; }

    PointerHandler onLongPressClick;
    std::string Sound;  // kept for the scripts; a long press plays no sound
    bool _isUp = true;

    // Always replaces Sound, also with none (which clears it).
    static std::shared_ptr<LongPressHandler> Get(engine::GameObject& go, const std::optional<std::string>& sound = std::nullopt);
    bool IsEmpty() const { return !onLongPressClick; }
    void RemoveAllHandler();

    void OnPointerDown(engine::PointerEventData& e) override;
    void OnPointerUp(engine::PointerEventData& e) override;

private:
    engine::Routine WaitHold(engine::PointerEventData e);
};

}  // namespace kz9
