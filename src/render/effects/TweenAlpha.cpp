#include "render/effects/TweenAlpha.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/graphics/Material.h"
#include "engine/graphics/Renderer.h"
#include "engine/graphics/Shader.h"
#include "render/effects/EffectTime.h"

namespace kz9 {

namespace {
const int kColorId = engine::PropertyToID("_Color");
}

std::string TweenAlpha::BlendVariantOf(const std::string& name) {
    if (name == "KZ9/Scene/Standard") return "Hidden/KZ9/Scene/StandardBlend";
    if (name == "KZ9/Scene/Cutout") return "Hidden/KZ9/Scene/CutoutBlend";
    return {};
}

TweenAlpha::~TweenAlpha() { Dispose(); }

void TweenAlpha::Init(const std::shared_ptr<engine::GameObject>& go) {
    Dispose();
    _rendererList.clear();
    _matList.clear();
    if (engine::IsNil(go)) return;
    for (auto& r : go->GetComponentsInChildren<engine::Renderer>(false)) {
        _rendererList.push_back(r);
        for (auto& m : r->sharedMaterials)
            if (m) _matList.push_back(m);
    }
    // Each material's own shader is taken before any swap: a material used twice must not remember
    // the blend variant as its own.
    for (auto& m : _matList) {
        if (std::any_of(_swapped.begin(), _swapped.end(), [&](const Swapped& s) { return s.material == m; })) continue;
        const std::string variant = BlendVariantOf(m->shaderName());
        if (variant.empty()) continue;
        auto blend = engine::Shader::Find(variant);
        if (!blend) continue;
        _swapped.push_back({m, m->shader()});
        m->set_shader(blend);
    }
}

void TweenAlpha::SetData(float speed, float alpha) {
    _speed = speed;
    _to = alpha;
}

bool TweenAlpha::Update() {
    if (_current == _to) return true;
    const float step = _speed * effects::FrameDelta();
    bool finished = false;
    if (_current < _to) {
        _current += step;
        if (_current >= _to) finished = true;
    } else {
        _current -= step;
        if (_current <= _to) finished = true;
    }
    if (finished) _current = _to;
    for (auto& m : _matList) {
        // A material that never set its colour draws with the shader's.
        auto* c = m->properties().Get<glm::vec4>(kColorId);
        if (!c) c = m->shader()->defaults().Get<glm::vec4>(kColorId);
        glm::vec4 col = c ? *c : glm::vec4(1);
        col.w = _current;
        m->SetVectorById(kColorId, col);
    }
    return finished;
}

void TweenAlpha::Dispose() {
    // The materials are held here, so this works after the faded object is gone.
    for (auto& s : _swapped) s.material->set_shader(s.own);
    _swapped.clear();
}

}  // namespace kz9
