#pragma once
// The UI event dispatcher and its input module. Pointer and touch input is injected (the desktop
// host, the terminal view and tests call PointerDown/Move/Up); each call hit-tests the graphics under
// the point (topmost first: canvas sort order, then draw order) and sends enter/exit, down/up/click
// (with click time and count), potential drag, begin drag/drag/end drag (past a 10 pixel threshold),
// drop and scroll to the object under the pointer or its nearest handling ancestor. The selected
// object gets select/deselect, update-selected every frame, and move/submit/cancel.
// Fingers (ids 0 and up) that are down are the device's touch count.
#include <map>
#include <memory>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/core/Component.h"
#include "engine/gui/EventData.h"
#include "engine/core/FieldTable.h"

namespace kz9::engine {

class EventSystem : public Component {
public:
    std::string TypeName() const override { return "EventSystem"; }
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    void Update() override;

    // The enabled dispatcher (the last enabled one), or nullptr.
    static EventSystem* current();
    // The current dispatcher, created on a new "EventSystem" object when there is none.
    static EventSystem& Ensure();

    int pixelDragThreshold = 10;

    // ---- input injection ----
    void PointerDown(int pointerId, glm::vec2 screenPos);
    void PointerMove(int pointerId, glm::vec2 screenPos);
    void PointerUp(int pointerId, glm::vec2 screenPos);
    void Click(glm::vec2 screenPos, int pointerId = -1);  // down then up at the same point
    void Drag(glm::vec2 from, glm::vec2 to, int steps = 4, int pointerId = -1);  // down, moves, up
    void Scroll(glm::vec2 screenPos, glm::vec2 delta);
    void Move(MoveDirection dir);
    void Submit();
    void Cancel();
    int pressedTouchCount() const;

    // ---- queries ----
    std::vector<RaycastResult> RaycastAll(glm::vec2 screenPos) const;
    // Where the last pointer event happened (the mouse or the latest finger).
    glm::vec2 pointerPosition() const { return lastPointer_; }
    std::shared_ptr<GameObject> RaycastTop(glm::vec2 screenPos) const;
    bool IsPointerOverGameObject(int pointerId = -1) const;

    std::shared_ptr<GameObject> currentSelectedGameObject() const;
    void SetSelectedGameObject(const std::shared_ptr<GameObject>& go);

private:
    struct PointerState {
        std::unique_ptr<PointerEventData> data;
        bool pressed = false;
    };
    PointerEventData& Data(int pointerId);
    void UpdateHover(PointerEventData& e, const std::shared_ptr<GameObject>& target);
    void ProcessDrag(PointerEventData& e);
    void SyncTouchCount() const;
    float Now() const;

    std::map<int, PointerState> pointers_;
    std::weak_ptr<GameObject> selected_;
    glm::vec2 lastPointer_{0.f};
};

KZ9_FIELDS(EventSystem, Component, Field("pixelDragThreshold", &EventSystem::pixelDragThreshold))

}  // namespace kz9::engine
