#include "engine/gui/LayoutGroup.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <functional>

#include "engine/core/GameObject.h"
#include "engine/gui/RectTransform.h"

namespace kz9::engine {

RectTransform* LayoutGroup::rectTransform() const { return RectOf(gameObject()); }

void LayoutGroup::SetDirty() {
    if (!IsDestroyed()) CanvasUpdateRegistry::QueueLayout(std::static_pointer_cast<Component>(shared_from_this()));
}

std::size_t LayoutGroup::Signature() const {
    std::size_t h = 1469598103934665603ull;
    auto mix = [&](std::size_t v) { h = (h ^ v) * 1099511628211ull; };
    if (auto* rt = rectTransform()) {
        Rect r = rt->rect();
        mix(std::hash<float>{}(r.width));
        mix(std::hash<float>{}(r.height));
        for (Transform* c : rt->children()) {
            mix(reinterpret_cast<std::size_t>(c));
            mix(c->gameObject().activeSelf());
        }
    }
    return h;
}

void LayoutGroup::LateUpdate() {
    std::size_t s = Signature();
    if (s != signature_) Rebuild();
}

void LayoutGroup::CollectChildren() {
    rectChildren_.clear();
    auto* rt = rectTransform();
    if (!rt) return;
    for (Transform* c : rt->children())
        if (auto* r = dynamic_cast<RectTransform*>(c); r && c->gameObject().activeSelf()) rectChildren_.push_back(r);
}

void LayoutGroup::Rebuild() {
    CollectChildren();
    SetLayoutHorizontal();
    SetLayoutVertical();
    signature_ = Signature();
}

float LayoutGroup::GetAlignmentOnAxis(int axis) const {
    int a = static_cast<int>(childAlignment);
    return axis == 0 ? (a % 3) * 0.5f : (a / 3) * 0.5f;
}

float LayoutGroup::GetStartOffset(int axis, float requiredSpaceWithoutPadding) const {
    auto* rt = rectTransform();
    float required = requiredSpaceWithoutPadding + static_cast<float>(axis == 0 ? padding.horizontal() : padding.vertical());
    float available = rt ? rt->rect().size()[axis] : 0.f;
    float surplus = available - required;
    return static_cast<float>(axis == 0 ? padding.left : padding.top) + surplus * GetAlignmentOnAxis(axis);
}

void LayoutGroup::SetChildAlongAxis(RectTransform* child, int axis, float pos, float size) const {
    if (!child) return;
    child->SetInsetAndSizeFromParentEdge(axis == 0 ? RectTransform::Edge::Left : RectTransform::Edge::Top, pos, size);
}

int GridLayoutGroup::Grid::Column(int i) const {
    int x = startAxis == Axis::Horizontal ? i % cellsPerMainAxis : i / cellsPerMainAxis;
    if (static_cast<int>(startCorner) % 2 == 1) x = columns - 1 - x;
    return x;
}

int GridLayoutGroup::Grid::Row(int i) const {
    int y = startAxis == Axis::Horizontal ? i / cellsPerMainAxis : i % cellsPerMainAxis;
    if (static_cast<int>(startCorner) / 2 == 1) y = rows - 1 - y;
    return y;
}

GridLayoutGroup::Grid GridLayoutGroup::ComputeGrid() const {
    const int n = static_cast<int>(rectChildren().size());
    auto* rt = rectTransform();
    glm::vec2 size = rt ? rt->rect().size() : glm::vec2(0);
    int cx = 1, cy = 1;
    auto ceilDiv = [](int a, int b) { return static_cast<int>(std::ceil(static_cast<float>(a) / static_cast<float>(b) - 0.001f)); };
    if (constraint == Constraint::FixedColumnCount) {
        cx = std::max(1, constraintCount);
        cy = std::max(1, ceilDiv(n, cx));
    } else if (constraint == Constraint::FixedRowCount) {
        cy = std::max(1, constraintCount);
        cx = std::max(1, ceilDiv(n, cy));
    } else {
        cx = cellSize.x + spacing.x <= 0 ? INT_MAX
             : std::max(1, static_cast<int>(std::floor((size.x - padding.horizontal() + spacing.x + 0.001f) / (cellSize.x + spacing.x))));
        cy = cellSize.y + spacing.y <= 0 ? INT_MAX
             : std::max(1, static_cast<int>(std::floor((size.y - padding.vertical() + spacing.y + 0.001f) / (cellSize.y + spacing.y))));
    }
    Grid g;
    g.startAxis = startAxis;
    g.startCorner = startCorner;
    int count = std::max(1, n);
    if (startAxis == Axis::Horizontal) {
        g.cellsPerMainAxis = cx;
        g.columns = std::clamp(cx, 1, count);
        g.rows = std::clamp(cy, 1, std::max(1, ceilDiv(count, g.cellsPerMainAxis)));
    } else {
        g.cellsPerMainAxis = cy;
        g.rows = std::clamp(cy, 1, count);
        g.columns = std::clamp(cx, 1, std::max(1, ceilDiv(count, g.cellsPerMainAxis)));
    }
    glm::vec2 required{g.columns * cellSize.x + (g.columns - 1) * spacing.x, g.rows * cellSize.y + (g.rows - 1) * spacing.y};
    g.startOffset = {GetStartOffset(0, required.x), GetStartOffset(1, required.y)};
    return g;
}

void GridLayoutGroup::SetCellsAlongAxis(int axis) {
    const auto& kids = rectChildren();
    if (axis == 0) {
        for (auto* c : kids) {
            c->set_anchorMin({0, 1});
            c->set_anchorMax({0, 1});
            c->set_sizeDelta(cellSize);
        }
        return;
    }
    Grid g = ComputeGrid();
    for (int i = 0; i < static_cast<int>(kids.size()); ++i) {
        SetChildAlongAxis(kids[i], 0, g.startOffset.x + (cellSize.x + spacing.x) * g.Column(i), cellSize.x);
        SetChildAlongAxis(kids[i], 1, g.startOffset.y + (cellSize.y + spacing.y) * g.Row(i), cellSize.y);
    }
}

}  // namespace kz9::engine
