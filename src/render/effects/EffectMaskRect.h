#pragma once
// Clips an effect to the UI masks above it: the intersection of their rectangles, in world space,
// goes to every renderer below the object as the per-renderer property "_Bound" (x min, x max,
// y min, y max), which masked effect shaders clip by. With UpdateMask it follows masks that move
// or resize.
#include <array>
#include <memory>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/core/Component.h"
#include "engine/gui/RectTransform.h"

namespace kz9::engine {
class Canvas;
class MaterialPropertyBlock;
class Renderer;
}  // namespace kz9::engine

namespace kz9 {

class EffectMaskRect : public engine::Component {
public:
    std::string TypeName() const override { return "EffectMaskRect"; }
    bool UpdateMask = false;

    // Looks for the canvas, the masks and the renderers again.
    void ReInit() { Init(); }
    // The last intersection, in root-canvas space (zero when the masks do not overlap).
    engine::Rect lastRect() const { return _lastRect; }
    bool isClipping() const { return _calculate; }

    // The intersection of two rectangles; the zero rectangle when they do not overlap.
    static engine::Rect Intersect(const engine::Rect& a, const engine::Rect& b);
    // Drops the class-wide state (the shared property set and the moved masks).
    static void ResetShared();

    void Awake() override;
    void OnEnable() override;
    void Update() override;
    void LateUpdate() override;
    void OnDestroy() override;

private:
    void Init();
    engine::Rect MaskRect(const engine::RectTransform& mask) const;
    void Recalculate(bool force);

    std::vector<std::weak_ptr<engine::Component>> _rectTransformList;  // the masks' rectangles
    std::vector<engine::Rect> _rectList;
    std::vector<std::weak_ptr<engine::Renderer>> _rendererList;
    std::weak_ptr<engine::Canvas> _rootCanvas;
    bool _calculate = false;
    engine::Rect _lastRect{};
    bool _isInit = true;

    static std::array<glm::vec3, 4> vec3;
    static std::unique_ptr<engine::MaterialPropertyBlock> _matPropBlock;
    static int _boundProp;
    // Few masks move in a frame: a list that keeps its room, so frames allocate nothing.
    static std::vector<const engine::RectTransform*> _checkSet;
};

}  // namespace kz9
