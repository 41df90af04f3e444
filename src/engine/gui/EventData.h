/*
 * Carries the state of a UI event to its handlers. A common base holds the used flag and the event
 * system, and pointer and axis events add their own details. Objects are held by shared pointers,
 * so they stay in memory as long as the data refers to them.
 */
#pragma once
// Data carried by UI events, and the event kinds in the engine's numbering (raw trigger entries use
// these numbers).
#include <memory>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

namespace kz9::engine {

class GameObject;
class EventSystem;

enum class EventTriggerType {
    PointerEnter = 0, PointerExit = 1, PointerDown = 2, PointerUp = 3, PointerClick = 4, Drag = 5, Drop = 6,
    Scroll = 7, UpdateSelected = 8, Select = 9, Deselect = 10, Move = 11, InitializePotentialDrag = 12,
    BeginDrag = 13, EndDrag = 14, Submit = 15, Cancel = 16,
};
// One more than the last value, Cancel = 16. It is written by hand, so a new event kind must raise
// it too.
constexpr int kEventTriggerTypeCount = 17;

enum class MoveDirection { Left = 0, Up = 1, Right = 2, Down = 3, None = 4 };

class BaseEventData {
public:
    explicit BaseEventData(EventSystem* system = nullptr) : eventSystem(system) {}
    virtual ~BaseEventData() = default;
    bool used = false;
    void Use() { used = true; }
    void Reset() { used = false; }
    // Borrowed, and null unless one is passed to the constructor.
    EventSystem* eventSystem;
    std::shared_ptr<GameObject> selectedObject() const;
};

struct RaycastResult {
    std::shared_ptr<GameObject> gameObject;
    glm::vec2 screenPosition{0};
    glm::vec3 worldPosition{0};
    int sortingOrder = 0;
    int depth = 0;  // draw order; higher is drawn later (on top)
    // A default result has no object, so its zero positions mean nothing until this is true.
    bool isValid() const { return gameObject != nullptr; }
};

class PointerEventData : public BaseEventData {
public:
    enum class InputButton { Left = 0, Right = 1, Middle = 2 };
    using BaseEventData::BaseEventData;

    int pointerId = -1;  // -1 the mouse, 0 and up fingers
    InputButton button = InputButton::Left;
    glm::vec2 position{0};
    glm::vec2 delta{0};
    glm::vec2 pressPosition{0};
    glm::vec2 scrollDelta{0};
    float clickTime = 0;  // real seconds of the last press
    int clickCount = 0;
    bool eligibleForClick = false;
    bool useDragThreshold = true;
    bool dragging = false;
    RaycastResult pointerCurrentRaycast;
    RaycastResult pointerPressRaycast;
    std::shared_ptr<GameObject> pointerEnter;
    std::shared_ptr<GameObject> pointerPress;
    std::shared_ptr<GameObject> lastPress;
    std::shared_ptr<GameObject> rawPointerPress;
    std::shared_ptr<GameObject> pointerDrag;
    std::vector<std::shared_ptr<GameObject>> hovered;
    // Compares with exact zero, so the smallest movement counts; the drag threshold plays no part.
    bool IsPointerMoving() const { return delta.x != 0 || delta.y != 0; }
};

class AxisEventData : public BaseEventData {
public:
    using BaseEventData::BaseEventData;
    glm::vec2 moveVector{0};
    // Starts as None, in keeping with the zero vector above; setting one does not update the
    // other.
    MoveDirection moveDir = MoveDirection::None;
};

}  // namespace kz9::engine
