#pragma once
// A light. The render step lights scenes with the first enabled directional light: its direction
// (towards the light) and colour times intensity become the global properties "kz9_LightDirection"
// and "kz9_LightColor".
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/FieldTable.h"
#include "engine/core/Color.h"

namespace kz9::engine {

class Light : public Component {
public:
    enum class Type { Directional = 1, Point = 2 };
    Light();
    ~Light() override;
    std::string TypeName() const override { return "Light"; }
    bool IsBehaviour() const override { return false; }
    void OnEnable() override;
    void OnDisable() override;

    Type type = Type::Directional;
    Color color = Color::white();
    float intensity = 1.f;
    float range = 10.f;

    // The first enabled directional light of an active object, or null.
    static Light* MainDirectional();
};
KZ9_FIELDS(Light, Component,
    Field("type", &Light::type),
    Field("color", &Light::color),
    Field("intensity", &Light::intensity),
    Field("range", &Light::range))

}  // namespace kz9::engine
