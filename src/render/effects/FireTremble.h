#pragma once
// A flickering fire light: the light on the same object wavers in colour (towards a hue-shifted
// copy of its own colour), intensity and range, from two sines of game time and a slow third one.
// Seed and phase tell fires apart; a seed of 0 holds the light still at the blend the phase gives.
// The point-light components listed follow the flicker on their renderers (PointLight::Tremble).
#include <memory>
#include <vector>

#include "engine/core/Color.h"
#include "engine/core/Component.h"

namespace kz9::engine {
class Light;
class MaterialPropertyBlock;
}  // namespace kz9::engine

namespace kz9 {

class PointLight;

class FireTremble : public engine::Component {
public:
    FireTremble();
    ~FireTremble() override;
    std::string TypeName() const override { return "FireTremble"; }

    float Frequency = 8;
    float HueShift = 0.023f;
    float IntensityScale = 1.3f;
    float RangeScale = 1.17f;
    float TrembleSeed = 0;
    float TremblePhase = 0;
    std::vector<std::shared_ptr<PointLight>> PointLights;

    // A random seed in [0.5, 1.5] and phase in [0, 6.2832].
    void MakeRandom();
    // The colour the flicker leans towards (the light's own with its hue raised, wrapping round).
    engine::Color trembleColor() const { return _trembleCol; }
    // Hue raised by `shift`, wrapped into [0, 1).
    static engine::Color ShiftHue(const engine::Color& c, float shift);

    void Start() override;
    void OnValidate() override;
    void Update() override;

private:
    float _omega1 = 0, _phi1 = 0, _omega2 = 0, _phi2 = 0, _omega3 = 0, _phi3 = 0;
    std::shared_ptr<engine::Light> _fireLight;
    engine::Color _initialCol;
    float _initialIntensity = 1;
    float _initialRange = 1;
    engine::Color _trembleCol;
    std::unique_ptr<engine::MaterialPropertyBlock> _matPropertyBlock;
};

}  // namespace kz9
