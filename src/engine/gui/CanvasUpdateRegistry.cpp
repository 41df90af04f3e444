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
    // Reused by every update, so that a rebuild allocates nothing once they have grown.
    std::vector<std::shared_ptr<Component>> takenLayouts, takenGraphics;
    std::vector<std::pair<int, std::size_t>> order;  // (depth, queue position)
    bool updating = false;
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
void Take(std::vector<std::weak_ptr<Component>>& list, std::vector<std::shared_ptr<Component>>& out) {
    out.clear();
    for (auto& w : list)
        if (auto c = w.lock(); c && !c->IsDestroyed()) out.push_back(std::move(c));
    list.clear();
}

void RunRounds(std::vector<std::shared_ptr<Component>>& layouts, std::vector<std::shared_ptr<Component>>& graphics,
               std::vector<std::pair<int, std::size_t>>& order) {
    // A layout pass may dirty further layouts or meshes; a few rounds settle any sane tree.
    for (int round = 0; round < 4 && CanvasUpdateRegistry::pending(); ++round) {
        Take(Q().layouts, layouts);
        // Outermost first; equal depths keep their queue order.
        order.clear();
        for (std::size_t i = 0; i < layouts.size(); ++i) order.emplace_back(HierarchyDepth(layouts[i]->gameObject()), i);
        std::sort(order.begin(), order.end());
        for (auto& [depth, i] : order)
            if (auto* e = dynamic_cast<ICanvasElement*>(layouts[i].get())) e->LayoutRebuild();
        Take(Q().graphics, graphics);
        for (auto& c : graphics)
            if (auto* e = dynamic_cast<ICanvasElement*>(c.get())) e->GraphicRebuild();
    }
    layouts.clear();
    graphics.clear();
}
}  // namespace

void CanvasUpdateRegistry::QueueLayout(const std::shared_ptr<Component>& e) { if (e) Push(Q().layouts, e); }
void CanvasUpdateRegistry::QueueGraphic(const std::shared_ptr<Component>& e) { if (e) Push(Q().graphics, e); }
bool CanvasUpdateRegistry::pending() { return !Q().layouts.empty() || !Q().graphics.empty(); }

void CanvasUpdateRegistry::PerformUpdate() {
    Queues& q = Q();
    if (q.updating) {  // asked again from inside a rebuild: lists of its own
        std::vector<std::shared_ptr<Component>> layouts, graphics;
        std::vector<std::pair<int, std::size_t>> order;
        RunRounds(layouts, graphics, order);
        return;
    }
    q.updating = true;
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{q.updating};
    RunRounds(q.takenLayouts, q.takenGraphics, q.order);
}

}  // namespace kz9::engine
