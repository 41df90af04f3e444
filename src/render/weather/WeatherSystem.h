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
class MaterialPropertyBlock;
class Texture;
}  // namespace kz9::engine

namespace kz9 {

class ChangeMaterial;
class PointLight;
class WaterLight;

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
    std::vector<std::shared_ptr<PointLight>> PointLights;
    std::vector<std::optional<bool>> IsDirLightsOn;
    std::vector<std::shared_ptr<WaterLight>> WaterLights;
    // Objects whose material the weather scripts switch (each through its ChangeMaterial).
    std::vector<std::shared_ptr<ChangeMaterial>> ChangeMaterials;
    int mCurrentWeatherIndex = 0;
    std::vector<WeatherModel> mWeathers{WeatherModel{}};

    KZ9_LUA_BEHAVIOUR(WeatherSystem)

    // The receivers: the PointLight (WaterLight) components on active objects under `sceneGo`, the
    // object itself included.
    void InitPointLights(const std::shared_ptr<engine::GameObject>& sceneGo);
    void InitWaterLights(const std::shared_ptr<engine::GameObject>& sceneGo);
    // One lighting state, or the blend of two at t, on every receiver in order, through the one
    // property set `mpb`; receivers destroyed since Init are skipped; nothing before Init.
    void RefreshPointLights(int idx, engine::MaterialPropertyBlock& mpb, bool action);
    void LitLerpPointLights(int start, int endIdx, float t, engine::MaterialPropertyBlock& mpb, bool action);
    void LitLerpWaterLights(int start, int endIdx, float t, engine::MaterialPropertyBlock& mpb);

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
                       PointLights, IsDirLightsOn, WaterLights, ChangeMaterials, mCurrentWeatherIndex, mWeathers))

}  // namespace kz9
