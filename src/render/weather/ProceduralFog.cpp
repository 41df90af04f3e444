/*
 * Copies one component's fog settings into global shader state, where the last component applied
 * wins.
 */
#include "render/weather/ProceduralFog.h"

#include "engine/graphics/Shader.h"
#include "scripting/CsData.h"

namespace kz9 {

KZ9_LUA_BEHAVIOUR_FIELDS(ProceduralFog)

void ProceduralFog::ApplyToShaders() const {
    using engine::Shader;
    Shader::SetGlobalColor("kz9_FogColor", Hue);
    Shader::SetGlobalVector("kz9_FogParams", {OverallIntensity, MaxIntensity, FogAtten, 0.f});
    Shader::SetGlobalVector("kz9_ViewFog", {ViewFogIntensity, ViewFogStartY, ViewFogDistance, 0.f});
    Shader::SetGlobalVector("kz9_HeightFog", {FogIntensity, FogStartY, 0.f, 0.f});
    if (IsEnableFog) Shader::EnableKeyword("KZ9_FOG");
    else Shader::DisableKeyword("KZ9_FOG");
}

// Only the keyword changes; the fog colour and vectors keep their last values.
void ProceduralFog::DisableFog() { engine::Shader::DisableKeyword("KZ9_FOG"); }

}  // namespace kz9
