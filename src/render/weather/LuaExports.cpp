// The weather and fog holders for scripts.
#include "engine/lua/LuaExport.h"

#include "engine/graphics/Camera.h"
#include "engine/graphics/Light.h"
#include "engine/graphics/Material.h"
#include "engine/graphics/Texture.h"
#include "render/effects/ChangeMaterial.h"
#include "render/lights/PointLight.h"
#include "render/lights/WaterLight.h"
#include "render/weather/FogArea.h"
#include "render/weather/ProceduralFog.h"
#include "render/weather/RangeFollowCamera.h"
#include "render/weather/WeatherSystem.h"

namespace kz9 {

// The classes using Describe take their fields from the class description; the others list them by
// hand, so a field added to one of those stays hidden from scripts until it is named here too.
KZ9_LUA_EXPORTS(Weather) {
    // The factory lets scripts create a preset, which starts as all zeros. That includes both
    // rotations, and a zero quaternion is no rotation, so they need setting before use. Euler
    // angles and rotations are separate fields: writing one does not update the other.
    x.Class<WeatherModel>("WeatherModel")
        .Factory([] { return WeatherModel(); })
        .Field("name", &WeatherModel::name)
        .Field("fadeinTime", &WeatherModel::fadeinTime)
        .Field("CharacterMainLightColor", &WeatherModel::CharacterMainLightColor)
        .Field("ambientAdjust", &WeatherModel::ambientAdjust)
        .Field("reflectionAdjust", &WeatherModel::reflectionAdjust)
        .Field("grassAdjust", &WeatherModel::grassAdjust)
        .Field("mainLightCol", &WeatherModel::mainLightCol)
        .Field("mainLightIntensity", &WeatherModel::mainLightIntensity)
        .Field("mainLightEuler", &WeatherModel::mainLightEuler)
        .Field("mainLightRotation", &WeatherModel::mainLightRotation)
        .Field("SunLightColor", &WeatherModel::SunLightColor)
        .Field("SunLightIntensity", &WeatherModel::SunLightIntensity)
        .Field("SunLightEuler", &WeatherModel::SunLightEuler)
        .Field("SunLightRotation", &WeatherModel::SunLightRotation)
        .Field("SkyMaterial", &WeatherModel::SkyMaterial)
        .Field("bRain", &WeatherModel::bRain)
        .Field("rainAmount", &WeatherModel::rainAmount)
        .Field("bSnow", &WeatherModel::bSnow)
        .Field("snowAmount", &WeatherModel::snowAmount)
        .Field("snowColor", &WeatherModel::snowColor)
        .Field("lightRoot", &WeatherModel::lightRoot)
        .Field("othersRoot", &WeatherModel::othersRoot)
        .Field("triggerDistance", &WeatherModel::triggerDistance);
    // The Init methods fill the light lists that the Refresh and LitLerp methods walk; on an empty
    // list those do nothing. The two lengths are getters without setters.
    x.Class<WeatherSystem>("WeatherSystem")
        .Base<LuaBehaviour>()
        .Describe()
        .Method("InitPointLights", &WeatherSystem::InitPointLights)
        .Method("InitWaterLights", &WeatherSystem::InitWaterLights)
        .Method("RefreshPointLights", &WeatherSystem::RefreshPointLights)
        .Method("LitLerpPointLights", &WeatherSystem::LitLerpPointLights)
        .Method("LitLerpWaterLights", &WeatherSystem::LitLerpWaterLights)
        .Property("pointLightsLen", &WeatherSystem::pointLightsLen)
        .Property("waterLightsLen", &WeatherSystem::waterLightsLen);
    // A script's write to a field skips validation, so OnValidate is exported for calling after a
    // change. Until then, a StartRadius of 10 can stand beside an EndRadius of 5.
    x.Class<FogArea>("FogArea")
        .Base<engine::Component>()
        .Field("FogColor", &FogArea::FogColor)
        .Field("FogColor2", &FogArea::FogColor2)
        .Field("EndRadius", &FogArea::EndRadius)
        .Field("StartRadius", &FogArea::StartRadius)
        .Field("EndY", &FogArea::EndY)
        .Field("StartY", &FogArea::StartY)
        .Method("OnValidate", &FogArea::OnValidate);
    // Writing a field changes only the component; the shaders see it after ApplyToShaders.
    // DisableFog is static, so a script can call it without a fog component.
    x.Class<ProceduralFog>("ProceduralFog")
        .Base<LuaBehaviour>()
        .Describe()
        .Method("ApplyToShaders", &ProceduralFog::ApplyToShaders)
        .StaticMethod("DisableFog", &ProceduralFog::DisableFog);
    // `camera` is only the fallback that Start reads, so assigning it later does not change which
    // camera is followed; SetCamera does. `offset` is read on each update and takes effect at the
    // next one.
    x.Class<RangeFollowCamera>("RangeFollowCamera")
        .Base<engine::Component>()
        .Field("camera", &RangeFollowCamera::camera)
        .Field("offset", &RangeFollowCamera::offset)
        .Method("SetCamera", &RangeFollowCamera::SetCamera);
}

}  // namespace kz9
