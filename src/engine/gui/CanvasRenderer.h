#pragma once
// What draws a graphic on its canvas: the material actually used (the graphic's unless one is set
// here), an alpha multiplier, and whether the object moved since the last look (shaders that work in
// the graphic's local space re-read their matrices then). Graphics get one on first use.
#include <memory>

#include "engine/core/Component.h"

namespace kz9::engine {

class Material;

class CanvasRenderer : public Component {
public:
    std::string TypeName() const override { return "CanvasRenderer"; }
    bool IsBehaviour() const override { return false; }

    // The material drawn with: the one set here, else the graphic's, else the default UI material.
    std::shared_ptr<Material> GetMaterial() const;
    void SetMaterial(std::shared_ptr<Material> m) { material_ = std::move(m); }
    float GetAlpha() const { return alpha_; }
    void SetAlpha(float a) { alpha_ = a; }
    bool cull = false;

    // True when the object's pose changed since the last ClearMoved (or since creation).
    bool hasMoved() const;
    void ClearMoved();

private:
    std::shared_ptr<Material> material_;
    float alpha_ = 1.f;
    unsigned long long seenVersion_ = ~0ull;
};

}  // namespace kz9::engine
