/*
 * Blends a water surface's specular colour and light position between two lighting states and
 * hands the result to the renderer on the same object. Each array is handled separately, so one
 * may be empty or shorter than the other.
 */
#include "render/lights/WaterLight.h"

#include "engine/core/GameObject.h"
#include "engine/graphics/Renderer.h"

namespace kz9 {

namespace {
template <class V>
const V* Entry(const std::vector<V>& v, int idx) {
    if (v.empty()) return nullptr;
    // With three entries, both index 7 and index -1 read entry 0.
    return &v[idx >= 0 && static_cast<std::size_t>(idx) < v.size() ? static_cast<std::size_t>(idx) : 0];
}
float Clamp01(float t) { return t > 0.f ? (t < 1.f ? t : 1.f) : 0.f; }
}  // namespace

void WaterLight::LitLerp(int start, int endIdx, float t, engine::MaterialPropertyBlock& mpb) {
    static const int kSpecular = engine::PropertyToID("_SpecularColor");
    static const int kLightPos = engine::PropertyToID("_LightPos");
    t = Clamp01(t);
    mpb.Clear();
    if (const engine::Color* s = Entry(LightColors, start)) {
        // Null depends only on the array being empty, so once the start entry exists the end entry
        // does too.
        const engine::Color& e = *Entry(LightColors, endIdx);
        mpb.SetColorById(kSpecular, engine::Color(s->r + (e.r - s->r) * t, s->g + (e.g - s->g) * t,
                                                  s->b + (e.b - s->b) * t, s->a + (e.a - s->a) * t));
    }
    if (const glm::vec4* s = Entry(LightPos, start)) mpb.SetVectorById(kLightPos, *s + (*Entry(LightPos, endIdx) - *s) * t);
    if (auto r = gameObject().GetComponent<engine::Renderer>()) r->SetPropertyBlock(mpb);
}

}  // namespace kz9
