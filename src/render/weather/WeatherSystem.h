#pragma once
// The scene's weather holder, for the weather scripts (WeatherSystemMgr): rain, ripple and snow
// settings, the weather presets, and the scene's point-light, water-light and material receivers
// with the loops that show one lighting state, or a blend of two, on all of them at once.
#include <boost/describe.hpp>

#include <memory>
#include <optional>
#include <vector>

#include "render/weather/WeatherModel.h"
#include "scripting/LuaBehaviour.h"

namespace kz9::engine {
class GameObject;
class Light;
class Texture;
}  // namespace kz9::engine

namespace kz9 {

class WeatherSystem : public LuaBehaviour {
public:
    std::shared_ptr<engine::Light> mMainDirectionalLight;
    std::shared_ptr<engine::Texture> flowTex;
    float rainFlowSpeed = 2.f;
    float rainFlowScale = 0.28f;
    float rainFlowStrength = 1.f;
    std::shared_ptr<engine::Texture> rippleTex;
    std::shared_ptr<engine::Texture> rippleTexWater;
    float rippleTexRow = 8.f;
    float rippleTexColumn = 8.f;
    float rippleSpeed = 20.f;
    float rippleScale = 0.14f;
    float rippleStrength = 1.3f;
    // The rain effect's template object (the engine has no particle type of its own).
    std::shared_ptr<engine::GameObject> rainFX;
    std::shared_ptr<engine::Texture> snowTex;
    float snowTexScale = 0.15f;
    float snowThickness = 0.015f;
    bool _isInitMainLight = false;
    bool _isInitSkyMat = false;
    bool _isInitSun = false;
    // On/off per directional light, for the scripts (optional: the host lists hold no plain bool).
    std::vector<std::optional<bool>> IsDirLightsOn;
    int mCurrentWeatherIndex = 0;
    std::vector<WeatherModel> mWeathers{WeatherModel{}};

    KZ9_LUA_BEHAVIOUR(WeatherSystem)

    int pointLightsLen() const { return _pointLightsLen; }
    int waterLightsLen() const { return _waterLightsLen; }

protected:
    int _pointLightsLen = 0;
    int _waterLightsLen = 0;
    float mFadeTime = 2.f;
};

// In the class's namespace, where argument-dependent lookup finds it.
BOOST_DESCRIBE_STRUCT(WeatherSystem, (LuaBehaviour),
                      (mMainDirectionalLight, flowTex, rainFlowSpeed, rainFlowScale, rainFlowStrength, rippleTex,
                       rippleTexWater, rippleTexRow, rippleTexColumn, rippleSpeed, rippleScale, rippleStrength, rainFX,
                       snowTex, snowTexScale, snowThickness, _isInitMainLight, _isInitSkyMat, _isInitSun,
                       IsDirLightsOn, mCurrentWeatherIndex, mWeathers))

}  // namespace kz9
