/*
 * Lets one component answer all the UI event kinds from a list of entries instead of a subclass
 * per use. Each handler override passes its event and the matching kind to Dispatch, which runs
 * the callbacks registered for that kind. An override that does not call the base version bypasses
 * the entries for its kind.
 */
#pragma once
// Receives every UI event kind and calls the handlers of its entries of that kind, in entry order.
// Subclasses override single kinds (the script listeners do) and may still call the base.
#include <vector>

#include "engine/core/Component.h"
#include "engine/lua/Delegate.h"
#include "engine/gui/EventHandlers.h"

namespace kz9::engine {

// Execute and GetEventHandler find handlers by casting to the interfaces, so this component counts
// as a handler of each kind listed, even with no entry for it. On a child of a scrolling list, a
// trigger with only a click entry therefore also takes the scroll and drag events that would
// otherwise reach the list.
class EventTrigger : public Component,
                     public IPointerEnterHandler, public IPointerExitHandler, public IPointerDownHandler,
                     public IPointerUpHandler, public IPointerClickHandler, public IInitializePotentialDragHandler,
                     public IBeginDragHandler, public IDragHandler, public IEndDragHandler, public IDropHandler,
                     public IScrollHandler, public IUpdateSelectedHandler, public ISelectHandler,
                     public IDeselectHandler, public IMoveHandler, public ISubmitHandler, public ICancelHandler {
public:
    struct Entry {
        EventTriggerType eventID = EventTriggerType::PointerClick;
        // The callback receives the base type; pointer or axis details need a cast to the type
        // that belongs to the entry's kind.
        Delegate<void(BaseEventData&)> callback;
    };

    std::string TypeName() const override { return "EventTrigger"; }
    bool IsBehaviour() const override { return false; }

    // Several entries may have the same kind, and all of them are called.
    std::vector<Entry> triggers;

    void OnPointerEnter(PointerEventData& e) override { Dispatch(EventTriggerType::PointerEnter, e); }
    void OnPointerExit(PointerEventData& e) override { Dispatch(EventTriggerType::PointerExit, e); }
    void OnPointerDown(PointerEventData& e) override { Dispatch(EventTriggerType::PointerDown, e); }
    void OnPointerUp(PointerEventData& e) override { Dispatch(EventTriggerType::PointerUp, e); }
    void OnPointerClick(PointerEventData& e) override { Dispatch(EventTriggerType::PointerClick, e); }
    void OnInitializePotentialDrag(PointerEventData& e) override {
        Dispatch(EventTriggerType::InitializePotentialDrag, e);
    }
    void OnBeginDrag(PointerEventData& e) override { Dispatch(EventTriggerType::BeginDrag, e); }
    void OnDrag(PointerEventData& e) override { Dispatch(EventTriggerType::Drag, e); }
    void OnEndDrag(PointerEventData& e) override { Dispatch(EventTriggerType::EndDrag, e); }
    void OnDrop(PointerEventData& e) override { Dispatch(EventTriggerType::Drop, e); }
    void OnScroll(PointerEventData& e) override { Dispatch(EventTriggerType::Scroll, e); }
    void OnUpdateSelected(BaseEventData& e) override { Dispatch(EventTriggerType::UpdateSelected, e); }
    void OnSelect(BaseEventData& e) override { Dispatch(EventTriggerType::Select, e); }
    void OnDeselect(BaseEventData& e) override { Dispatch(EventTriggerType::Deselect, e); }
    void OnMove(AxisEventData& e) override { Dispatch(EventTriggerType::Move, e); }
    void OnSubmit(BaseEventData& e) override { Dispatch(EventTriggerType::Submit, e); }
    void OnCancel(BaseEventData& e) override { Dispatch(EventTriggerType::Cancel, e); }

protected:
    // Because of the copy, an entry added by a callback first runs on the next event, and a
    // removed one still runs in this pass. An exception leaves the loop and is caught in Execute,
    // so later entries of this component miss the event.
    void Dispatch(EventTriggerType kind, BaseEventData& e) {
        // Handlers may change the entry list; walk a copy.
        auto copy = triggers;
        for (auto& entry : copy)
            if (entry.eventID == kind) entry.callback(e);
    }
};

}  // namespace kz9::engine
