/*
 * Collects the point and water lights below a scene object and passes each weather change on to
 * them. The Init methods replace the lists; the refresh and blend methods then run one operation
 * over every live entry, handing the same property block to each. Lights added to the scene later
 * are not picked up until Init runs again.
 */
#include "render/weather/WeatherSystem.h"

#include "engine/core/GameObject.h"
#include "engine/graphics/Material.h"
#include "render/lights/PointLight.h"
#include "render/lights/WaterLight.h"
#include "render/weather/WeatherReceivers.h"
#include "scripting/CsData.h"

namespace kz9 {

KZ9_LUA_BEHAVIOUR_FIELDS(WeatherSystem)

void WeatherSystem::InitPointLights(const std::shared_ptr<engine::GameObject>& sceneGo) {
    // A null or destroyed scene object empties the list instead of keeping the previous scene's
    // lights.
    PointLights = engine::IsNil(sceneGo) ? std::vector<std::shared_ptr<PointLight>>{}
                                         : sceneGo->GetComponentsInChildren<PointLight>();
    _pointLightsLen = static_cast<int>(PointLights.size());
}

void WeatherSystem::InitWaterLights(const std::shared_ptr<engine::GameObject>& sceneGo) {
    WaterLights = engine::IsNil(sceneGo) ? std::vector<std::shared_ptr<WaterLight>>{}
                                         : sceneGo->GetComponentsInChildren<WaterLight>();
    _waterLightsLen = static_cast<int>(WaterLights.size());
}

void WeatherSystem::RefreshPointLights(int idx, engine::MaterialPropertyBlock& mpb, bool action) {
    // The stored length is the list's size, destroyed entries included: with 5 entries of which 2
    // are destroyed, Refresh runs 3 times and the length is 5.
    _pointLightsLen = ForEachReceiver(PointLights, [&](PointLight& p) { p.Refresh(idx, mpb, action); });
}

void WeatherSystem::LitLerpPointLights(int start, int endIdx, float t, engine::MaterialPropertyBlock& mpb,
                                       bool action) {
    _pointLightsLen =
        ForEachReceiver(PointLights, [&](PointLight& p) { p.LitLerp(start, endIdx, t, mpb, action); });
}

void WeatherSystem::LitLerpWaterLights(int start, int endIdx, float t, engine::MaterialPropertyBlock& mpb) {
    _waterLightsLen = ForEachReceiver(WaterLights, [&](WaterLight& w) { w.LitLerp(start, endIdx, t, mpb); });
}

}  // namespace kz9
