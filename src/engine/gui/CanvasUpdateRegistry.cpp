#include "engine/gui/CanvasUpdateRegistry.h"

#include <algorithm>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/gui/UiHierarchy.h"

namespace kz9::engine {

namespace {
struct Queues {
    std::vector<std::weak_ptr<Component>> layouts;
    std::vector<std::weak_ptr<Component>> graphics;
};
Queues& Q() {
    static Queues q;
    return q;
}
void Push(std::vector<std::weak_ptr<Component>>& list, const std::shared_ptr<Component>& c) {
    for (auto& w : list)
        if (w.lock() == c) return;
    list.push_back(c);
}
std::vector<std::shared_ptr<Component>> Take(std::vector<std::weak_ptr<Component>>& list) {
    std::vector<std::shared_ptr<Component>> out;
    for (auto& w : list)
        if (auto c = w.lock(); c && !c->IsDestroyed()) out.push_back(std::move(c));
    list.clear();
    return out;
}
}  // namespace

void CanvasUpdateRegistry::QueueLayout(const std::shared_ptr<Component>& e) { if (e) Push(Q().layouts, e); }
void CanvasUpdateRegistry::QueueGraphic(const std::shared_ptr<Component>& e) { if (e) Push(Q().graphics, e); }
bool CanvasUpdateRegistry::pending() { return !Q().layouts.empty() || !Q().graphics.empty(); }

void CanvasUpdateRegistry::PerformUpdate() {
    // A layout pass may dirty further layouts or meshes; a few rounds settle any sane tree.
    for (int round = 0; round < 4 && pending(); ++round) {
        auto layouts = Take(Q().layouts);
        std::stable_sort(layouts.begin(), layouts.end(), [](auto& a, auto& b) {
            return HierarchyDepth(a->gameObject()) < HierarchyDepth(b->gameObject());
        });
        for (auto& c : layouts)
            if (auto* e = dynamic_cast<ICanvasElement*>(c.get())) e->LayoutRebuild();
        for (auto& c : Take(Q().graphics))
            if (auto* e = dynamic_cast<ICanvasElement*>(c.get())) e->GraphicRebuild();
    }
}

}  // namespace kz9::engine
