#pragma once
// Tells single clicks from double clicks. With only a single-click handler a click is delivered at
// once; with a double-click handler too, a click waits 0.25 game seconds for a second one, and two
// clicks closer than that call only the double-click handler.
#include <memory>
#include <optional>
#include <string>

#include "engine/core/Component.h"
#include "engine/gui/EventHandlers.h"
#include "engine/lua/Delegate.h"

namespace kz9::engine { class GameObject; }

namespace kz9 {

class UIClickHandler : public engine::Component, public engine::IPointerClickHandler, public engine::IPointerDownHandler {
public:
    using PointerHandler = engine::Delegate<void(engine::PointerEventData&)>;
    static constexpr float kDoubleClickWindow = 0.25f;

    std::string TypeName() const override { return "UIClickHandler"; }

    PointerHandler onPointerClick;
    PointerHandler onDoublePointerClick;
    std::string Sound;
    bool _isDoubleClick = false;
    bool _isClick = false;
    float _lastClickTime = 0;
    float _fixTime = 0;

    static std::shared_ptr<UIClickHandler> Get(engine::GameObject& go, const std::optional<std::string>& sound = std::nullopt);
    void AddClickEvent(const PointerHandler& h) { onPointerClick += h; }
    void RemoveClickEvent(const PointerHandler& h) { onPointerClick -= h; }
    void ClickCallback(engine::PointerEventData& e);
    // Empties both handlers and removes the component at once.
    void RemoveAllHandler();

    void OnPointerClick(engine::PointerEventData& e) override;
    void OnPointerDown(engine::PointerEventData&) override {}

private:
    engine::Routine DelayedClick(engine::PointerEventData e);
};

}  // namespace kz9
