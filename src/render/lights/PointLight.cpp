/*
 * Fills a renderer's property block with up to four point lights and one directional light, taken
 * from tables indexed by lighting state. Start swaps in lit material copies shared through a
 * static dictionary; Refresh then writes one state and LitLerp a mix of two, both ending in
 * WriteSlots. _currentIdx links the calls: it is the state on show, or -1 before the first write
 * and during a fade, when Tremble does nothing. The caller lends the block: Refresh and LitLerp
 * clear it, while Tremble loads the renderer's current one into it.
 */
#include "render/lights/PointLight.h"

#include <algorithm>
#include <stdexcept>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"

namespace kz9 {

using engine::Color;
using engine::Light;
using engine::MaterialPropertyBlock;

namespace {

struct Ids {
    // Index k here must match Slot(k): entry 0 is the colour of Light1, entry 3 that of Light4.
    int color[PointLight::MaxLightNum] = {engine::PropertyToID("_MobileLightColor1"),
                                          engine::PropertyToID("_MobileLightColor2"),
                                          engine::PropertyToID("_MobileLightColor3"),
                                          engine::PropertyToID("_MobileLightColor4")};
    int posX = engine::PropertyToID("_CustomLightPosX");
    int posY = engine::PropertyToID("_CustomLightPosY");
    int posZ = engine::PropertyToID("_CustomLightPosZ");
    int rangeRsq = engine::PropertyToID("_CustomLightRangeRsq");
    int secondColor = engine::PropertyToID("_KZ9SecondLightColor");
    int secondPos = engine::PropertyToID("_KZ9SecondLightPos");
};
const Ids& ID() {
    static const Ids ids;
    return ids;
}

// The tables can still hold a light that was destroyed, so it is treated like an empty entry. The
// pointer is borrowed from the table.
const Light* Live(const PointLight::LightRef& l) { return l && !l->IsDestroyed() ? l.get() : nullptr; }

float Clamp01(float t) { return t > 0.f ? (t < 1.f ? t : 1.f) : 0.f; }  // NaN acts as 0
float Lerp(float a, float b, float t) { return a + (b - a) * t; }

// (colour.rgb × intensity, intensity)
glm::vec4 Term(const Light& l) {
    return {l.color.r * l.intensity, l.color.g * l.intensity, l.color.b * l.intensity, l.intensity};
}

// The blend of two lights' colours (either may be absent): (lerp(colour) × i, i), i = lerp(intensity).
glm::vec4 Blend(const Light* s, const Light* e, float t) {
    // An absent light counts as black with intensity 0, so colour and intensity both fade. From
    // red 1 at intensity 2 to none at t = 0.25: i = 1.5, red = 0.75 × 1.5 = 1.125.
    const float i = Lerp(s ? s->intensity : 0.f, e ? e->intensity : 0.f, t);
    const Color cs = s ? s->color : Color(0, 0, 0, 0), ce = e ? e->color : Color(0, 0, 0, 0);
    return {Lerp(cs.r, ce.r, t) * i, Lerp(cs.g, ce.g, t) * i, Lerp(cs.b, ce.b, t) * i, i};
}

// The negated forward points back towards the source; w = 0 marks a direction rather than a
// position.
glm::vec4 Towards(const Light& l) { return glm::vec4(-l.transform().forward(), 0.f); }

}  // namespace

std::unordered_map<std::int64_t, std::weak_ptr<engine::Material>>& PointLight::MatsNoLight() {
    static std::unordered_map<std::int64_t, std::weak_ptr<engine::Material>> m;
    return m;
}

// Only the lookup is forgotten: renderers keep the copies they hold, and a later Start makes new
// ones.
void PointLight::ClearMatsDic() { MatsNoLight().clear(); }

float PointLight::RangeTerm(float range) {
    // A range of 5 gives 0.04; a range of 0 gives 10000 instead of a division by zero.
    const float r = range > 0.01f ? range : 0.01f;  // written so that NaN takes the floor
    return 1.f / (r * r);
}

const std::vector<PointLight::LightRef>& PointLight::Slot(int k) const {
    switch (k) {
        case 0: return Light1;
        case 1: return Light2;
        case 2: return Light3;
        default: return Light4;
    }
}

void PointLight::CheckState(int idx, const char* operation) const {
    // The shortest array sets the limit: with sizes 3, 3, 3, 3 and 2, state 2 is refused although
    // four arrays have it.
    const std::size_t n = std::min({Light1.size(), Light2.size(), Light3.size(), Light4.size(), DirLights.size()});
    if (idx < 0 || static_cast<std::size_t>(idx) >= n)
        throw std::out_of_range(std::string("PointLight.") + operation + ": lighting state " + std::to_string(idx) +
                                " is outside the state arrays of " + name() + " (valid: 0 to " +
                                std::to_string(static_cast<long long>(n) - 1) + ")");
}

void PointLight::Start() {
    ID();
    if (!Renderer) Renderer = gameObject().GetComponent<engine::Renderer>();
    if (Renderer) {
        auto& dic = MatsNoLight();
        std::vector<std::shared_ptr<engine::Material>> mats = Renderer->sharedMaterials;
        for (auto& m : mats) {
            if (!m) continue;
            std::shared_ptr<engine::Material> lit;
            // The entry is weak, so lock() gives null once no renderer holds the copy, and a new
            // one is made below.
            if (auto it = dic.find(m->instanceId()); it != dic.end()) lit = it->second.lock();
            if (!lit || lit->IsDestroyed()) {
                // The keyword goes on a copy, so renderers without a PointLight keep the unlit
                // source material.
                lit = std::make_shared<engine::Material>(*m);
                lit->EnableKeyword("KZ9_POINT_LIGHT");
                dic[m->instanceId()] = lit;
            }
            m = lit;
        }
        Renderer->sharedMaterials = std::move(mats);
    }
    // The other four arrays need an entry too, or Refresh throws. Visibility starts as false, so
    // the write has to be forced.
    if (Light1.size() == 1) {
        MaterialPropertyBlock mpb;
        Refresh(0, mpb, true);
    }
}

void PointLight::WriteSlots(MaterialPropertyBlock& mpb, const glm::vec4& x, const glm::vec4& y, const glm::vec4& z,
                            const glm::vec4& rangeRsq) {
    const Ids& ids = ID();
    mpb.SetVectorById(ids.posX, x);
    mpb.SetVectorById(ids.posY, y);
    mpb.SetVectorById(ids.posZ, z);
    mpb.SetVectorById(ids.rangeRsq, rangeRsq);
    // Without a live renderer the values still end up in the caller's block.
    if (Renderer && !Renderer->IsDestroyed()) Renderer->SetPropertyBlock(mpb);
}

void PointLight::Refresh(int idx, MaterialPropertyBlock& mpb, bool action) {
    CheckState(idx, "Refresh");  // a bad index is the script's error, seen or not
    // A skipped call leaves both _currentIdx and the caller's block as they were, so the state
    // must be shown again once visible.
    if (!_visible && !action) return;
    const Ids& ids = ID();
    const auto i = static_cast<std::size_t>(idx);
    _currentIdx = idx;
    mpb.Clear();
    if (const Light* d = Live(DirLights[i])) {
        mpb.SetVectorById(ids.secondColor, Term(*d));
        mpb.SetVectorById(ids.secondPos, Towards(*d));
    } else {
        // The block was cleared, so the zero colour is written explicitly; no direction is needed
        // for it.
        mpb.SetVectorById(ids.secondColor, glm::vec4(0));
    }
    glm::vec4 x(0), y(0), z(0), range(0);
    for (int k = 0; k < MaxLightNum; ++k) {
        const Light* l = Live(Slot(k)[i]);
        mpb.SetVectorById(ids.color[k], l ? Term(*l) : glm::vec4(0));
        if (!l) continue;
        const glm::vec3 p = l->transform().position();
        // Each vector holds one coordinate of all four lights. A Light2 at (3, 5, 7) puts 3 in
        // x[1], 5 in y[1] and 7 in z[1]; empty slots stay 0.
        x[k] = p.x;
        y[k] = p.y;
        z[k] = p.z;
        range[k] = RangeTerm(l->range);
    }
    WriteSlots(mpb, x, y, z, range);
}

void PointLight::LitLerp(int start, int endIdx, float t, MaterialPropertyBlock& mpb, bool action) {
    CheckState(start, "LitLerp");
    CheckState(endIdx, "LitLerp");
    if (!_visible && !action) return;
    const Ids& ids = ID();
    const auto si = static_cast<std::size_t>(start), ei = static_cast<std::size_t>(endIdx);
    // Only a finished fade counts as a state on show. At t = 0.5 or NaN this is -1, which keeps
    // Tremble from overwriting blended colours.
    _currentIdx = t >= 1.f ? endIdx : -1;
    t = Clamp01(t);
    mpb.Clear();
    const Light* ds = Live(DirLights[si]);
    const Light* de = Live(DirLights[ei]);
    if (ds || de) {
        // The direction is not blended either: the end state's is used only when the start state
        // has no light.
        mpb.SetVectorById(ids.secondPos, Towards(ds ? *ds : *de));
        mpb.SetVectorById(ids.secondColor, Blend(ds, de, t));
    } else {
        mpb.SetVectorById(ids.secondColor, glm::vec4(0));
    }
    glm::vec4 x(0), y(0), z(0), range(0);
    for (int k = 0; k < MaxLightNum; ++k) {
        const Light* s = Live(Slot(k)[si]);
        const Light* e = Live(Slot(k)[ei]);
        mpb.SetVectorById(ids.color[k], s || e ? Blend(s, e, t) : glm::vec4(0));
        // Where the light is and how far it reaches are not blended: the start state's light wins.
        if (const Light* at = s ? s : e) {
            const glm::vec3 p = at->transform().position();
            x[k] = p.x;
            y[k] = p.y;
            z[k] = p.z;
            range[k] = RangeTerm(at->range);
        }
    }
    WriteSlots(mpb, x, y, z, range);
}

void PointLight::Tremble(const Light* light, MaterialPropertyBlock& mpb) {
    if (_currentIdx < 0 || !_visible || !light) return;
    // The arrays may have shrunk since the state was shown, so the remembered index is checked
    // again before use.
    CheckState(_currentIdx, "Tremble");
    const auto i = static_cast<std::size_t>(_currentIdx);
    int k = 0;
    while (k < MaxLightNum && Slot(k)[i].get() != light) ++k;
    if (k == MaxLightNum || !Renderer || Renderer->IsDestroyed()) return;
    const Ids& ids = ID();
    // Starting from the renderer's current block keeps the other slots and the directional light;
    // only slot k changes.
    Renderer->GetPropertyBlock(mpb);
    mpb.SetVectorById(ids.color[k], Term(*light));
    // A set without the range vector keeps without it: a made-up vector would zero the other slots.
    if (mpb.properties().Has(ids.rangeRsq)) {
        glm::vec4 range = mpb.GetVectorById(ids.rangeRsq);
        range[k] = RangeTerm(light->range);
        mpb.SetVectorById(ids.rangeRsq, range);
    }
    Renderer->SetPropertyBlock(mpb);
}

}  // namespace kz9
