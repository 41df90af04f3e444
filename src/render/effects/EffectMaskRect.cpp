/*
 * Intersects the rectangles of the masks on an object and its ancestors and passes the result to
 * the renderers below as a shader property. Init gathers canvas, masks and renderers and pushes
 * the first bound; Update then watches the masks and recalculates when one changes. Rectangles are
 * compared in root-canvas space and converted to world space only for the shader. Instances share
 * a corner buffer, a property block and a set of moved masks.
 */
#include "render/effects/EffectMaskRect.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/StaticState.h"
#include "engine/graphics/Material.h"
#include "engine/graphics/Renderer.h"
#include "engine/gui/Canvas.h"
#include "engine/gui/Mask.h"

namespace kz9 {

std::array<glm::vec3, 4> EffectMaskRect::vec3{};
std::unique_ptr<engine::MaterialPropertyBlock> EffectMaskRect::_matPropBlock;
int EffectMaskRect::_boundProp = engine::PropertyToID("_Bound");
std::vector<const engine::RectTransform*> EffectMaskRect::_checkSet;

namespace {
// The unchecked cast holds because CollectMasks puts nothing but RectTransforms into the list.
engine::RectTransform* RectOfComponent(const std::weak_ptr<engine::Component>& w) {
    auto c = w.lock();
    return c && !c->IsDestroyed() ? static_cast<engine::RectTransform*>(c.get()) : nullptr;
}

// The rectangles of the masks of one kind on the object and above it, nearest first.
template <class TMask>
void CollectMasks(const engine::GameObject& from, std::vector<std::weak_ptr<engine::Component>>& out) {
    for (const engine::GameObject* g = &from; g; g = g->parentObject())
        for (auto& m : g->GetComponents<TMask>())
            if (auto* r = m->rectTransform()) out.push_back(r->shared_from_this());
}
}  // namespace

engine::Rect EffectMaskRect::Intersect(const engine::Rect& a, const engine::Rect& b) {
    // For {0, 0, 10, 10} and {6, 4, 10, 10} the edges are x 6 to 10 and y 4 to 10, giving {6, 4,
    // 4, 6}.
    const float xMin = std::max(a.x, b.x), xMax = std::min(a.x + a.width, b.x + b.width);
    const float yMin = std::max(a.y, b.y), yMax = std::min(a.y + a.height, b.y + b.height);
    // Rectangles that merely touch count as not overlapping. The negated form also sends NaN edges
    // to the zero rectangle.
    if (!(xMax > xMin) || !(yMax > yMin)) return {};
    return {xMin, yMin, xMax - xMin, yMax - yMin};
}

void EffectMaskRect::Awake() {
    if (!_matPropBlock) _matPropBlock = std::make_unique<engine::MaterialPropertyBlock>();
    Init();
}

void EffectMaskRect::Init() {
    _calculate = false;
    _rectTransformList.clear();
    _rectList.clear();
    _rendererList.clear();
    _rootCanvas.reset();
    auto canvas = gameObject().GetComponentInParent<engine::Canvas>();
    if (!canvas) return;
    auto root = canvas->rootCanvas();
    if (!root) return;
    _rootCanvas = root;
    CollectMasks<engine::Mask>(gameObject(), _rectTransformList);
    CollectMasks<engine::RectMask2D>(gameObject(), _rectTransformList);
    if (_rectTransformList.empty()) return;
    _calculate = true;
    _lastRect = {};
    // _rectList runs parallel to _rectTransformList; Update pairs the two by index.
    for (auto& w : _rectTransformList) _rectList.push_back(MaskRect(*RectOfComponent(w)));
    for (auto& r : gameObject().GetComponentsInChildren<engine::Renderer>(true)) _rendererList.push_back(r);
    // Forced because _lastRect was just zeroed: an empty intersection would compare equal to it
    // and the renderers would get no bound.
    Recalculate(true);
}

engine::Rect EffectMaskRect::MaskRect(const engine::RectTransform& mask) const {
    auto root = _rootCanvas.lock();
    if (!root) return {};
    // The shared buffer is overwritten by each call, so its corners are good only until the next
    // one. Corners 0 and 2 serve as the two ends of the diagonal.
    vec3 = mask.GetWorldCorners();
    const engine::Transform& space = root->transform();
    for (auto& v : vec3) v = space.InverseTransformPoint(v);
    return {vec3[0].x, vec3[0].y, vec3[2].x - vec3[0].x, vec3[2].y - vec3[0].y};
}

void EffectMaskRect::Recalculate(bool force) {
    auto root = _rootCanvas.lock();
    if (!root || root->IsDestroyed()) return;
    engine::Rect result{};
    bool first = true;
    for (auto& w : _rectTransformList) {
        auto* mask = RectOfComponent(w);
        if (!mask) continue;
        const engine::Rect r = MaskRect(*mask);
        // The first living mask is taken as it is, since intersecting it with the initial zero
        // rectangle would give nothing. Once the result is empty, further masks keep it empty.
        result = first ? r : Intersect(result, r);
        first = false;
    }
    if (!force && result == _lastRect) return;
    _lastRect = result;
    const glm::mat4 toWorld = root->transform().localToWorldMatrix();
    const glm::vec3 min = glm::vec3(toWorld * glm::vec4(result.x, result.y, 0, 1));
    const glm::vec3 max = glm::vec3(toWorld * glm::vec4(result.x + result.width, result.y + result.height, 0, 1));
    // With an identity matrix, {-50, -20, 100, 40} becomes (-50, 50, -20, 20).
    const glm::vec4 bound(min.x, max.x, min.y, max.y);
    if (!_matPropBlock) _matPropBlock = std::make_unique<engine::MaterialPropertyBlock>();
    for (auto& w : _rendererList) {
        auto r = w.lock();
        if (engine::IsNil(r)) continue;
        // Copied into the shared set's own room (GetPropertyBlock would build a new set each time).
        if (const auto* own = r->propertyBlock()) *_matPropBlock = *own;
        else _matPropBlock->Clear();
        // Only this property is replaced; the others copied from the renderer's own block survive.
        _matPropBlock->SetVectorById(_boundProp, bound);
        r->SetPropertyBlock(*_matPropBlock);
    }
}

void EffectMaskRect::Update() {
    if (!UpdateMask || !_calculate) return;
    bool changed = false;
    for (std::size_t i = 0; i < _rectTransformList.size(); ++i) {
        auto* mask = RectOfComponent(_rectTransformList[i]);
        if (!mask) continue;
        const engine::Rect now = MaskRect(*mask);
        if (!(now == _rectList[i])) {
            _rectList[i] = now;
            changed = true;
        }
        if (mask->hasChanged) {
            // Whoever sees a move first clears the report; the others learn of it from the set.
            mask->hasChanged = false;
            if (std::find(_checkSet.begin(), _checkSet.end(), mask) == _checkSet.end()) _checkSet.push_back(mask);
            changed = true;
        } else if (std::find(_checkSet.begin(), _checkSet.end(), mask) != _checkSet.end()) {
            changed = true;
        }
    }
    // Unforced: a mask that moved without altering the intersection causes no writes to the
    // renderers.
    if (changed) Recalculate(false);
}

// The set has to outlast the Update of every instance in the frame, so that those sharing a moved
// mask can still find it.
void EffectMaskRect::LateUpdate() { _checkSet.clear(); }

void EffectMaskRect::OnEnable() {
    // The first enable is skipped because Init, called from Awake, has already pushed the bound.
    if (_isInit) {
        _isInit = false;
        return;
    }
    if (_calculate) {
        _lastRect = {};
        Recalculate(false);
    }
}

void EffectMaskRect::OnDestroy() {
    // The set holds raw pointers, so this object's living masks are withdrawn from it.
    for (auto& w : _rectTransformList)
        if (auto* m = RectOfComponent(w)) std::erase(_checkSet, m);
}

void EffectMaskRect::ResetShared() {
    _checkSet.clear();
    // A null block is fine afterwards: Awake and Recalculate create it on demand.
    _matPropBlock.reset();
}

KZ9_STATIC_RESET(EffectMaskRect) {
    EffectMaskRect::ResetShared();
}

}  // namespace kz9
