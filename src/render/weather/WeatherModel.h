#pragma once
// One weather preset, as the weather scripts read it: lighting, sun, sky, rain and snow, and the
// roots of the preset's own objects. A value: copied on assignment. A new preset is all zeros.
#include <memory>
#include <string>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "engine/core/Color.h"

namespace kz9::engine {
class GameObject;
class Material;
}  // namespace kz9::engine

namespace kz9 {

struct WeatherModel {
    std::string name;
    float fadeinTime = 0;
    engine::Color CharacterMainLightColor{0, 0, 0, 0};
    engine::Color ambientAdjust{0, 0, 0, 0};
    engine::Color reflectionAdjust{0, 0, 0, 0};
    engine::Color grassAdjust{0, 0, 0, 0};
    engine::Color mainLightCol{0, 0, 0, 0};
    float mainLightIntensity = 0;
    glm::vec3 mainLightEuler{0, 0, 0};
    glm::quat mainLightRotation{0, 0, 0, 0};  // w, x, y, z
    engine::Color SunLightColor{0, 0, 0, 0};
    float SunLightIntensity = 0;
    glm::vec3 SunLightEuler{0, 0, 0};
    glm::quat SunLightRotation{0, 0, 0, 0};
    std::shared_ptr<engine::Material> SkyMaterial;
    bool bRain = false;
    float rainAmount = 0;
    bool bSnow = false;
    float snowAmount = 0;
    engine::Color snowColor{0, 0, 0, 0};
    std::shared_ptr<engine::GameObject> lightRoot;
    std::shared_ptr<engine::GameObject> othersRoot;
    float triggerDistance = 0;
};

}  // namespace kz9
