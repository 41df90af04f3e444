/*
 * Turns injected pointer, scroll and navigation input into handler calls on UI objects, and keeps
 * what must last between calls: one record per pointer id, the selected object and the last
 * pointer position. A pointer call refreshes its record, hit-tests the world's graphics, updates
 * the hover chain and then sends press, drag or release events through Execute and
 * ExecuteHierarchy. A press sets the click and drag targets that later moves and the release read,
 * and a release without a press is dropped. Navigation input skips the hit test and goes to the
 * selected object alone.
 */
#include "engine/gui/EventSystem.h"

#include <algorithm>
#include <functional>

#include <glm/geometric.hpp>

#include "engine/console/Console.h"
#include "engine/core/GameObject.h"
#include "engine/core/Player.h"
#include "engine/core/World.h"
#include "engine/device/Device.h"
#include "engine/gui/Canvas.h"
#include "engine/gui/CanvasGroup.h"
#include "engine/gui/ExecuteEvents.h"
#include "engine/gui/Graphic.h"
#include "engine/gui/UiHierarchy.h"

namespace kz9::engine {

namespace detail {
// Called from the catch block in Execute, so a throwing handler ends up here and the remaining
// handlers still run. Without a player the message goes to the console.
void ReportHandlerError(const std::exception& e) {
    if (auto* p = Player::CurrentOrNull()) p->ReportException(e, "UI event");
    else Console::Exception(e.what());
}
}  // namespace detail

std::shared_ptr<GameObject> BaseEventData::selectedObject() const {
    return eventSystem ? eventSystem->currentSelectedGameObject() : nullptr;
}

namespace {
// Enabled dispatchers in order of enabling, the current one last. The pointers do not own
// anything, so a dispatcher must leave the list before it is freed.
std::vector<EventSystem*>& Systems() {
    static std::vector<EventSystem*> s;
    return s;
}
}  // namespace

void EventSystem::OnEnable() {
    auto& s = Systems();
    // Removing first keeps the list free of duplicates and moves a dispatcher that is enabled
    // again to the back, which makes it current.
    s.erase(std::remove(s.begin(), s.end(), this), s.end());
    s.push_back(this);
}
void EventSystem::OnDisable() {
    auto& s = Systems();
    s.erase(std::remove(s.begin(), s.end(), this), s.end());
}
// Removing an entry that is already gone does nothing, so running this after OnDisable is
// harmless.
void EventSystem::OnDestroy() { OnDisable(); }

EventSystem* EventSystem::current() {
    auto& s = Systems();
    return s.empty() ? nullptr : s.back();
}

EventSystem& EventSystem::Ensure() {
    if (auto* c = current()) return *c;
    auto go = GameObject::Create("EventSystem");
    return *go->AddComponent<EventSystem>();
}

// Unscaled time keeps the double-click window in real seconds when game time is slowed or paused.
// Without a player the clock stays at 0, so repeated presses on one object all fall within the
// window.
float EventSystem::Now() const {
    auto* p = Player::CurrentOrNull();
    return p ? static_cast<float>(p->time().unscaledTime) : 0.f;
}

// Creates the record on first use and keeps it for later events of the same id, since delta, click
// count and hover are worked out from what the previous event left. Map references stay valid when
// handlers inject input for new ids.
PointerEventData& EventSystem::Data(int id) {
    auto& st = pointers_[id];
    if (!st.data) {
        st.data = std::make_unique<PointerEventData>(this);
        st.data->pointerId = id;
    }
    st.data->Reset();
    return *st.data;
}

// Negative ids, such as the default -1, are not fingers and are left out of the count.
int EventSystem::pressedTouchCount() const {
    int n = 0;
    for (auto& [id, st] : pointers_)
        if (id >= 0 && st.pressed) ++n;
    return n;
}

void EventSystem::SyncTouchCount() const { Device::set_touchCount(pressedTouchCount()); }

std::vector<RaycastResult> EventSystem::RaycastAll(glm::vec2 pos) const {
    std::vector<RaycastResult> hits;
    auto* world = World::CurrentOrNull();
    if (!world) return hits;
    int order = 0;
    std::function<void(GameObject&)> visit = [&](GameObject& go) {
        if (!go.activeSelf()) return;
        // Numbers active objects in draw order, parents before children and earlier siblings
        // before later ones, so a larger number is drawn later. An inactive object returns above,
        // which skips its whole subtree.
        ++order;
        for (auto& g : go.GetComponents<Graphic>()) {
            if (!g->raycastTarget || !g->isActiveAndEnabled()) continue;
            auto canvas = g->canvas();
            if (!canvas || !canvas->isActiveAndEnabled()) continue;
            if (!CanvasGroup::BlocksRaycasts(go)) continue;
            if (!g->Raycast(pos)) continue;
            hits.push_back({go.shared_from_this(), pos, {pos, 0}, canvas->effectiveSortingOrder(), order});
            // One hit per object is enough, even when several of its graphics contain the point.
            break;
        }
        for (Transform* c : go.transform().children()) visit(c->gameObject());
    };
    auto roots = world->roots();
    for (auto& r : roots) visit(*r);
    // Topmost first: hits with (sortingOrder, depth) of (0, 5), (1, 2) and (0, 7) come out as (1,
    // 2), (0, 7), (0, 5).
    std::stable_sort(hits.begin(), hits.end(), [](const RaycastResult& a, const RaycastResult& b) {
        if (a.sortingOrder != b.sortingOrder) return a.sortingOrder > b.sortingOrder;
        return a.depth > b.depth;
    });
    return hits;
}

std::shared_ptr<GameObject> EventSystem::RaycastTop(glm::vec2 pos) const {
    auto hits = RaycastAll(pos);
    return hits.empty() ? nullptr : hits.front().gameObject;
}

bool EventSystem::IsPointerOverGameObject(int pointerId) const {
    // Uses find because this is a query: an unknown id must not add a pointer record.
    auto it = pointers_.find(pointerId);
    return it != pointers_.end() && it->second.data && it->second.data->pointerEnter;
}

std::shared_ptr<GameObject> EventSystem::currentSelectedGameObject() const {
    // The selection is a weak reference, so it does not keep the object alive; once the object is
    // freed this reads as no selection.
    auto s = selected_.lock();
    return IsNil(s) ? nullptr : s;
}

void EventSystem::SetSelectedGameObject(const std::shared_ptr<GameObject>& go) {
    auto old = currentSelectedGameObject();
    if (old == go) return;
    BaseEventData e(this);
    if (old) Execute<IDeselectHandler>(old, [&](IDeselectHandler& h) { h.OnDeselect(e); });
    // Assigned between the two events: OnDeselect handlers still see the old object as selected,
    // OnSelect handlers already see the new one.
    selected_ = go;
    e.Reset();
    if (go) Execute<ISelectHandler>(go, [&](ISelectHandler& h) { h.OnSelect(e); });
}

void EventSystem::Update() {
    if (auto sel = currentSelectedGameObject()) {
        BaseEventData e(this);
        Execute<IUpdateSelectedHandler>(sel, [&](IUpdateSelectedHandler& h) { h.OnUpdateSelected(e); });
    }
}

// Compares the target's chain of ancestors with the hovered list and sends only the differences.
// Moving from button A to button B in one panel exits A and enters B, while the panel gets neither
// event. A null target gives an empty chain, so everything hovered is left.
void EventSystem::UpdateHover(PointerEventData& e, const std::shared_ptr<GameObject>& target) {
    if (target == e.pointerEnter) return;
    std::vector<std::shared_ptr<GameObject>> chain;
    for (Transform* t = target ? &target->transform() : nullptr; t; t = t->parent())
        chain.push_back(t->gameObject().shared_from_this());
    auto inChain = [&](const std::shared_ptr<GameObject>& g) {
        return std::find(chain.begin(), chain.end(), g) != chain.end();
    };
    // Leave the old objects that are not above the new target, innermost first.
    auto old = e.hovered;
    // Iterates over a copy because the loop erases from e.hovered. A destroyed object gets no call
    // from Execute but is still removed from the list.
    for (auto& g : old) {
        if (inChain(g)) continue;
        Execute<IPointerExitHandler>(g, [&](IPointerExitHandler& h) { h.OnPointerExit(e); });
        e.hovered.erase(std::remove(e.hovered.begin(), e.hovered.end(), g), e.hovered.end());
    }
    // Set between the two loops, so exit handlers still find the old target here and enter
    // handlers the new one.
    e.pointerEnter = target;
    // Enter the new ones from the outermost in.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        if (std::find(e.hovered.begin(), e.hovered.end(), *it) != e.hovered.end()) continue;
        Execute<IPointerEnterHandler>(*it, [&](IPointerEnterHandler& h) { h.OnPointerEnter(e); });
        // Inserting at the front keeps the list innermost first, the order the exit loop relies
        // on.
        e.hovered.insert(e.hovered.begin(), *it);
    }
}

void EventSystem::PointerDown(int id, glm::vec2 pos) {
    lastPointer_ = pos;
    auto& e = Data(id);
    auto& st = pointers_[id];
    if (st.pressed) PointerUp(id, e.position);  // a lost release: finish the old press first
    e.Reset();
    e.delta = pos - e.position;
    e.position = pos;
    e.pressPosition = pos;
    e.eligibleForClick = true;
    e.useDragThreshold = true;
    e.dragging = false;
    auto hit = RaycastTop(pos);
    e.pointerCurrentRaycast = {hit, pos, {pos, 0}};
    e.pointerPressRaycast = e.pointerCurrentRaycast;
    // Pressed state and touch count are updated before any handler of this press runs, so handlers
    // already see the new finger.
    st.pressed = true;
    SyncTouchCount();
    UpdateHover(e, hit);

    // Selection follows the press.
    auto selectable = GetEventHandler<ISelectHandler>(hit);
    // Pressing where no ancestor handles selection gives null here, which clears the current
    // selection.
    if (selectable != currentSelectedGameObject()) SetSelectedGameObject(selectable);

    auto pressed = ExecuteHierarchy<IPointerDownHandler>(hit, [&](IPointerDownHandler& h) { h.OnPointerDown(e); });
    // An object that handles clicks but not presses still becomes the press target, otherwise it
    // could never be clicked.
    if (!pressed) pressed = GetEventHandler<IPointerClickHandler>(hit);
    float now = Now();
    // The gap runs from the previous press, not from the first. Presses on one object at 1.0, 1.2
    // and 1.6 seconds count 1, 2 and then 1 again, because the last gap is 0.4.
    if (pressed && pressed == e.lastPress && now - e.clickTime < 0.3f) ++e.clickCount;
    else e.clickCount = 1;
    e.clickTime = now;
    e.pointerPress = pressed;
    e.rawPointerPress = hit;
    // May differ from the press target: for a button inside a draggable list, the button takes the
    // press and the list the drag.
    e.pointerDrag = GetEventHandler<IDragHandler>(hit);
    if (e.pointerDrag)
        Execute<IInitializePotentialDragHandler>(e.pointerDrag, [&](IInitializePotentialDragHandler& h) {
            // The handler may clear useDragThreshold, set above, to make the drag start on the
            // first movement.
            h.OnInitializePotentialDrag(e);
        });
}

void EventSystem::ProcessDrag(PointerEventData& e) {
    if (!e.pointerDrag) return;
    // Measured from the press position, not from the last move, so slow drags start too. With a
    // threshold of 10, a press at (100, 100) starts dragging at (106, 108): the offset (6, 8) has
    // length 10. Once dragging, the distance no longer matters.
    if (!e.dragging && (!e.useDragThreshold ||
                        glm::length(e.position - e.pressPosition) >= static_cast<float>(pixelDragThreshold))) {
        Execute<IBeginDragHandler>(e.pointerDrag, [&](IBeginDragHandler& h) { h.OnBeginDrag(e); });
        e.dragging = true;
    }
    if (!e.dragging) return;
    // A drag taken by another object cancels the press: its target gets the up event now, and
    // clearing it keeps PointerUp from sending a second one or a click. When both are the same
    // object, the click stays possible.
    if (e.pointerPress && e.pointerPress != e.pointerDrag) {
        Execute<IPointerUpHandler>(e.pointerPress, [&](IPointerUpHandler& h) { h.OnPointerUp(e); });
        e.eligibleForClick = false;
        e.pointerPress = nullptr;
        e.rawPointerPress = nullptr;
    }
    Execute<IDragHandler>(e.pointerDrag, [&](IDragHandler& h) { h.OnDrag(e); });
}

// Also serves hovering without a press; the drag step runs only while the pointer is held.
void EventSystem::PointerMove(int id, glm::vec2 pos) {
    lastPointer_ = pos;
    auto& e = Data(id);
    e.delta = pos - e.position;
    e.position = pos;
    auto hit = RaycastTop(pos);
    e.pointerCurrentRaycast = {hit, pos, {pos, 0}};
    UpdateHover(e, hit);
    if (pointers_[id].pressed && e.IsPointerMoving()) ProcessDrag(e);
}

void EventSystem::PointerUp(int id, glm::vec2 pos) {
    auto& st = pointers_[id];
    if (!st.pressed) return;
    // Brings hover, raycast and any last drag step to the release point before the up events. The
    // record exists here, since a pointer is marked pressed only after Data has created it.
    PointerMove(id, pos);
    auto& e = *st.data;
    e.Reset();
    auto hit = e.pointerCurrentRaycast.gameObject;
    if (e.pointerPress)
        Execute<IPointerUpHandler>(e.pointerPress, [&](IPointerUpHandler& h) { h.OnPointerUp(e); });
    auto upHandler = GetEventHandler<IPointerClickHandler>(hit);
    // A click needs the release to resolve to the object that took the press. Sliding off a button
    // before releasing gives it the up event but no click.
    if (e.pointerPress && e.pointerPress == upHandler && e.eligibleForClick) {
        Execute<IPointerClickHandler>(e.pointerPress, [&](IPointerClickHandler& h) { h.OnPointerClick(e); });
    } else if (e.pointerDrag && e.dragging) {
        // The drop goes to what lies under the pointer and comes before the dragged object's
        // end-drag event.
        ExecuteHierarchy<IDropHandler>(hit, [&](IDropHandler& h) { h.OnDrop(e); });
    }
    if (e.pointerDrag && e.dragging)
        Execute<IEndDragHandler>(e.pointerDrag, [&](IEndDragHandler& h) { h.OnEndDrag(e); });
    e.eligibleForClick = false;
    // Kept past the release so that the next press can tell whether it hits the same object and
    // raise the click count.
    e.lastPress = e.pointerPress;
    e.pointerPress = nullptr;
    e.rawPointerPress = nullptr;
    e.dragging = false;
    e.pointerDrag = nullptr;
    st.pressed = false;
    SyncTouchCount();
    if (id >= 0) UpdateHover(e, nullptr);  // a lifted finger leaves what it touched
}

void EventSystem::Click(glm::vec2 pos, int id) {
    PointerDown(id, pos);
    PointerUp(id, pos);
}

void EventSystem::Drag(glm::vec2 from, glm::vec2 to, int steps, int id) {
    PointerDown(id, from);
    // At least one move is made, which also avoids dividing by zero. From x = 0 to 40 in 4 steps
    // the moves go to 10, 20, 30 and 40.
    steps = std::max(1, steps);
    for (int i = 1; i <= steps; ++i) PointerMove(id, from + (to - from) * (static_cast<float>(i) / steps));
    PointerUp(id, to);
}

void EventSystem::Scroll(glm::vec2 pos, glm::vec2 delta) {
    auto& e = Data(-1);
    e.position = pos;
    e.scrollDelta = delta;
    auto hit = RaycastTop(pos);
    UpdateHover(e, hit);
    ExecuteHierarchy<IScrollHandler>(hit, [&](IScrollHandler& h) { h.OnScroll(e); });
    // Pointer -1 shares this record with its moves and presses, so the scroll amount must not
    // remain for later events.
    e.scrollDelta = {0, 0};
}

void EventSystem::Move(MoveDirection dir) {
    auto sel = currentSelectedGameObject();
    if (!sel) return;
    AxisEventData e(this);
    e.moveDir = dir;
    // Indexed by the enum's numeric value, so the entries must stay in the order of the
    // MoveDirection enumerators; value 2, for example, gives (1, 0).
    static const glm::vec2 vectors[] = {{-1, 0}, {0, 1}, {1, 0}, {0, -1}, {0, 0}};
    e.moveVector = vectors[static_cast<int>(dir)];
    Execute<IMoveHandler>(sel, [&](IMoveHandler& h) { h.OnMove(e); });
}

void EventSystem::Submit() {
    if (auto sel = currentSelectedGameObject()) {
        BaseEventData e(this);
        // Sent with Execute, not ExecuteHierarchy: ancestors of the selected object are not asked
        // when it has no submit handler.
        Execute<ISubmitHandler>(sel, [&](ISubmitHandler& h) { h.OnSubmit(e); });
    }
}

void EventSystem::Cancel() {
    if (auto sel = currentSelectedGameObject()) {
        BaseEventData e(this);
        Execute<ICancelHandler>(sel, [&](ICancelHandler& h) { h.OnCancel(e); });
    }
}

}  // namespace kz9::engine
