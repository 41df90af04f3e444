/*
 * Sends each phase of a drag through one routine, which lets this view handle the event first and
 * then walks the ParentScroll links, giving the same event object to each view it reaches.
 */
#include "ui/layout/ChildScrollRect.h"

#include <algorithm>
#include <vector>

#include "engine/core/GameObject.h"

namespace kz9 {

namespace {
// A view's own handling (qualified calls: never a ChildScrollRect's override again).
void HandleOwn(engine::ScrollRect& s, engine::PointerEventData& e, int phase) {
    // A virtual call here would make a parent start its own walk, and views further up would get
    // the event twice.
    if (phase == 0) s.engine::ScrollRect::OnBeginDrag(e);
    else if (phase == 1) s.engine::ScrollRect::OnDrag(e);
    else s.engine::ScrollRect::OnEndDrag(e);
}
}  // namespace

void ChildScrollRect::OnBeginDrag(engine::PointerEventData& e) { PassOn(e, Phase::Begin); }
void ChildScrollRect::OnDrag(engine::PointerEventData& e) { PassOn(e, Phase::Move); }
void ChildScrollRect::OnEndDrag(engine::PointerEventData& e) { PassOn(e, Phase::End); }

void ChildScrollRect::PassOn(engine::PointerEventData& e, Phase phase) {
    const int p = static_cast<int>(phase);
    HandleOwn(*this, e, p);
    // Starting with this view ends a loop such as A to B to A after one turn each.
    std::vector<const engine::ScrollRect*> seen{this};
    std::shared_ptr<engine::ScrollRect> next = ParentScroll;
    while (!engine::IsNil(next) && std::find(seen.begin(), seen.end(), next.get()) == seen.end()) {
        seen.push_back(next.get());
        HandleOwn(*next, e, p);
        // A plain ScrollRect has no ParentScroll, so it is the last view of the chain.
        auto* child = dynamic_cast<ChildScrollRect*>(next.get());
        next = child ? child->ParentScroll : nullptr;
    }
}

}  // namespace kz9
