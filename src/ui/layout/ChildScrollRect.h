#pragma once
// A scroll view inside another: each drag moves this view and is then passed on to ParentScroll,
// so both follow the same drag (a list that scrolls sideways inside a page that scrolls down).
#include <memory>

#include "engine/gui/ScrollRect.h"

namespace kz9 {

class ChildScrollRect : public engine::ScrollRect {
public:
    std::string TypeName() const override { return "ChildScrollRect"; }

    std::shared_ptr<engine::ScrollRect> ParentScroll;

    void OnBeginDrag(engine::PointerEventData& e) override;
    void OnDrag(engine::PointerEventData& e) override;
    void OnEndDrag(engine::PointerEventData& e) override;
    void OnDestroy() override { ParentScroll.reset(); }  // parents may point back: no ownership cycle

private:
    enum class Phase { Begin, Move, End };
    // This view handles the event, then each parent up the chain; a chain that comes back to a
    // view already reached stops there.
    void PassOn(engine::PointerEventData& e, Phase phase);
};

KZ9_FIELDS(ChildScrollRect, engine::ScrollRect, Field("ParentScroll", &ChildScrollRect::ParentScroll))

}  // namespace kz9
