#pragma once
// Point lights packed per renderer: a scene object's renderer gets up to four point lights and a
// second directional light as per-renderer shader properties (the "KZ9_POINT_LIGHT" variant of
// KZ9/Scene/Standard), not as engine lights. The lights come from tables indexed by the lighting
// state (the weather's index): one state at a time (Refresh), a blend of two (LitLerp), or one
// flickering light of the state shown (Tremble).
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/Component.h"
#include "engine/graphics/Light.h"
#include "engine/graphics/Material.h"
#include "engine/graphics/Renderer.h"

namespace kz9 {

class PointLight : public engine::Component {
public:
    static constexpr int MaxLightNum = 4;
    using LightRef = std::shared_ptr<engine::Light>;

    // For each lighting state, the light of slot 1..4 and the second directional light; an entry
    // may be none. A state index must be valid for all five.
    std::vector<LightRef> Light1, Light2, Light3, Light4, DirLights;
    // The renderer written; the renderer on this object when none is set at start.
    std::shared_ptr<engine::Renderer> Renderer;

    std::string TypeName() const override { return "PointLight"; }

    // Switches the renderer to lit copies of its materials; with a single state, shows it.
    void Start() override;
    void OnBecameVisible() override { _visible = true; }
    void OnBecameInvisible() override { _visible = false; }

    // Shows state `idx`. Skipped while not visible unless `action`. Throws std::out_of_range for a
    // state outside the arrays (a script error).
    void Refresh(int idx, engine::MaterialPropertyBlock& mpb, bool action);
    // Shows states `start` and `endIdx` blended at t (clamped to 0..1).
    void LitLerp(int start, int endIdx, float t, engine::MaterialPropertyBlock& mpb, bool action);
    // Rewrites the colour and range of the slot that holds `light` in the state shown; nothing during
    // a fade, while invisible, or when no slot holds it.
    void Tremble(const engine::Light* light, engine::MaterialPropertyBlock& mpb);

    // Lit copies by the source material's instance id (not its address, which a new material may
    // reuse); weak, so a copy lives only as long as renderers hold it.
    static std::unordered_map<std::int64_t, std::weak_ptr<engine::Material>>& MatsNoLight();
    static void ClearMatsDic();

    // The range term 1 / r² with r = max(range, 0.01); a NaN range counts as the floor.
    static float RangeTerm(float range);

    int currentIdx() const { return _currentIdx; }
    bool visible() const { return _visible; }

private:
    void CheckState(int idx, const char* operation) const;
    const std::vector<LightRef>& Slot(int k) const;
    void WriteSlots(engine::MaterialPropertyBlock& mpb, const glm::vec4& x, const glm::vec4& y, const glm::vec4& z,
                    const glm::vec4& rangeRsq);

    int _currentIdx = -1;
    bool _visible = false;
};

}  // namespace kz9
