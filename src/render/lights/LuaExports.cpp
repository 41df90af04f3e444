// The point-light receivers and the script-driven light components as the scripts see them.
#include "engine/lua/LuaExport.h"
#include "render/lights/CustomLight.h"
#include "render/lights/NoPointLight.h"
#include "render/lights/PointLight.h"
#include "render/lights/WaterLight.h"

namespace kz9 {

// The quoted names are what scripts look up, so they must stay fixed even if the C++ members
// behind them are renamed.
KZ9_LUA_EXPORTS(RenderLights) {
    using engine::MaterialPropertyBlock;
    // Scripts can replace the state arrays at any moment, which is why the methods check their
    // state index on each call.
    x.Class<PointLight>("PointLight")
        .Base<engine::Component>()
        .Constant("MaxLightNum", PointLight::MaxLightNum)
        .Field("Light1", &PointLight::Light1)
        .Field("Light2", &PointLight::Light2)
        .Field("Light3", &PointLight::Light3)
        .Field("Light4", &PointLight::Light4)
        .Field("DirLights", &PointLight::DirLights)
        .Field("Renderer", &PointLight::Renderer)
        .Method("Refresh", &PointLight::Refresh)
        .Method("LitLerp", &PointLight::LitLerp)
        .Method("Tremble", &PointLight::Tremble)
        .StaticMethod("ClearMatsDic", &PointLight::ClearMatsDic);
    // Unlike PointLight, LitLerp here takes no visibility override and does not throw for a state
    // index beyond the arrays.
    x.Class<WaterLight>("WaterLight")
        .Base<engine::Component>()
        .Field("LightColors", &WaterLight::LightColors)
        .Field("LightPos", &WaterLight::LightPos)
        .Method("LitLerp", &WaterLight::LitLerp);
    // Registered without members: scripts can only test whether an object has one.
    x.Class<NoPointLight>("NoPointLight").Base<engine::Component>();
    x.Class<CustomLight>("CustomLight").Base<LuaBehaviour>();
    x.Class<MainLightShadow>("MainLightShadow").Base<LuaBehaviour>().Field("idx", &MainLightShadow::idx);
}

}  // namespace kz9
