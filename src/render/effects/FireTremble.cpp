/*
 * Drives a light's colour, intensity and range from sine waves of game time. Start stores the
 * light's own values as the base, and OnValidate derives the target colour, wave speeds and phases
 * from the public settings. Update blends from the stored base each frame, so the flicker does not
 * accumulate, then hands the light to the listed point lights.
 */
#include "render/effects/FireTremble.h"

#include <algorithm>
#include <cmath>
#include <random>

#include "engine/console/Console.h"
#include "engine/core/GameObject.h"
#include "engine/core/Player.h"
#include "engine/graphics/Light.h"
#include "engine/graphics/Material.h"
#include "render/lights/PointLight.h"

namespace kz9 {

namespace {
struct Hsv {
    float h, s, v;
};

// Hue is measured in turns, not degrees: (1, 0.5, 0) gives hue 0.5 / 6 = 0.083 with saturation and
// value 1. Greys have no hue and get 0.
Hsv ToHsv(const engine::Color& c) {
    const float mx = std::max({c.r, c.g, c.b}), mn = std::min({c.r, c.g, c.b}), d = mx - mn;
    Hsv out{0, mx > 0 ? d / mx : 0, mx};
    if (d > 0) {
        if (mx == c.r) out.h = (c.g - c.b) / d / 6.f;
        else if (mx == c.g) out.h = (2.f + (c.b - c.r) / d) / 6.f;
        else out.h = (4.f + (c.r - c.g) / d) / 6.f;
        // Happens when red is largest and blue exceeds green: (1, 0, 0.5) gives -0.083, which
        // becomes 0.917.
        if (out.h < 0) out.h += 1.f;
    }
    return out;
}

engine::Color FromHsv(Hsv x, float alpha) {
    const float h = x.h * 6.f;
    // The remainder maps a hue of exactly 1 to sector 0, the same as hue 0.
    const int sector = static_cast<int>(std::floor(h)) % 6;
    const float f = h - std::floor(h);
    const float p = x.v * (1 - x.s), q = x.v * (1 - x.s * f), t = x.v * (1 - x.s * (1 - f));
    switch (sector) {
        case 0: return {x.v, t, p, alpha};
        case 1: return {q, x.v, p, alpha};
        case 2: return {p, x.v, t, alpha};
        case 3: return {p, q, x.v, alpha};
        case 4: return {t, p, x.v, alpha};
        default: return {x.v, p, q, alpha};
    }
}

float Lerp(float a, float b, float t) { return a + (b - a) * t; }
}  // namespace

FireTremble::FireTremble() = default;
FireTremble::~FireTremble() = default;

engine::Color FireTremble::ShiftHue(const engine::Color& c, float shift) {
    Hsv x = ToHsv(c);
    // A red near the top of the wheel wraps round to the reds at its start.
    x.h = x.h + shift;
    // Subtracting the floor wraps both ways: 1.013 becomes 0.013 and -0.1 becomes 0.9.
    x.h -= std::floor(x.h);
    // A non-finite hue would make the conversion to int in FromHsv undefined.
    if (!std::isfinite(x.h)) x.h = 0;
    return FromHsv(x, c.a);
}

void FireTremble::Start() {
    _fireLight = gameObject().GetComponent<engine::Light>();
    if (!_fireLight) {
        engine::Console::Warning("FireTremble on " + gameObject().name() + " has no light on its object: disabled");
        set_enabled(false);
        return;
    }
    _initialCol = _fireLight->color;
    _initialIntensity = _fireLight->intensity;
    _initialRange = _fireLight->range;
    _matPropertyBlock = std::make_unique<engine::MaterialPropertyBlock>();
    // Has to follow the lines above, as the target colour is computed from _initialCol.
    OnValidate();
}

void FireTremble::OnValidate() {
    _trembleCol = ShiftHue(_initialCol, HueShift);
    const float s = TrembleSeed, p = TremblePhase;
    // With Frequency 8 and seed 1 the three factors are 8, 0.632 and 6.184.
    _omega1 = s * Frequency;
    _phi1 = p;
    _omega2 = _omega1 * 0.079f;
    _phi2 = p * 2.791f * s;
    _omega3 = _omega1 * 0.773f;
    _phi3 = s * (p * 1.376f);
}

// Sets the two fields only; the waves keep their old values until OnValidate runs.
void FireTremble::MakeRandom() {
    static std::mt19937 rng{std::random_device{}()};
    TrembleSeed = std::uniform_real_distribution<float>(0.5f, 1.5f)(rng);
    TremblePhase = std::uniform_real_distribution<float>(0.f, 6.2832f)(rng);
}

void FireTremble::Update() {
    // Also covers the property block used below, which Start creates only after finding a light.
    if (engine::IsNil(_fireLight)) return;
    auto* player = engine::Player::CurrentOrNull();
    const float t = player ? static_cast<float>(player->time().time) : 0.f;
    // Restarts every 5 seconds; squared below, it makes the second wave quicken within each span.
    const float a = std::fmod(t, 5.f);
    // The weights add up to 1, so the sum stays within -1 to 1 and b within 0 to 1. At b = 1 an
    // IntensityScale of 1.3 gives 1.3 times the base intensity.
    const float b = (0.7f * std::sin(t * _omega1 + _phi1) + 0.3f * std::sin(a * a * _omega2 + _phi2)) * 0.5f + 0.5f;
    _fireLight->color = engine::Color::Lerp(_initialCol, _trembleCol, b);
    _fireLight->intensity = _initialIntensity * Lerp(1, IntensityScale, b);
    const float c = std::sin(t * _omega3 + _phi3);
    _fireLight->range = _initialRange * Lerp(1, RangeScale, c * 0.5f + 0.5f);
    for (auto& p : PointLights)
        if (!engine::IsNil(p)) p->Tremble(_fireLight.get(), *_matPropertyBlock);
}

}  // namespace kz9
