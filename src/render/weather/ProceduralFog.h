#pragma once
// The settings of the scene's height and distance fog, for the fog scripts (ProceduralFogMgr). The
// scripts decide when they reach the shaders; ApplyToShaders is the one step that puts them there:
// the global keyword "KZ9_FOG" and the fog properties the scene shader reads.
#include <boost/describe.hpp>

#include "engine/core/Color.h"
#include "scripting/LuaBehaviour.h"

namespace kz9 {

class ProceduralFog : public LuaBehaviour {
public:
    bool IsEnableFog = true;
    engine::Color Hue = engine::Color::white();
    float OverallIntensity = 1.f;
    float MaxIntensity = 0.8f;
    float ViewFogIntensity = 5.f;
    float ViewFogStartY = 0.f;
    float ViewFogDistance = 150.f;
    float FogIntensity = 5.f;
    float FogStartY = 0.f;
    float FogAtten = 0.3f;

    KZ9_LUA_BEHAVIOUR(ProceduralFog)

    // Sets "kz9_FogColor" (Hue), "kz9_FogParams" (OverallIntensity, MaxIntensity, FogAtten),
    // "kz9_ViewFog" (ViewFogIntensity, ViewFogStartY, ViewFogDistance) and "kz9_HeightFog"
    // (FogIntensity, FogStartY), and turns "KZ9_FOG" on or off with IsEnableFog.
    void ApplyToShaders() const;
    // Turns the fog keyword off (a scene without fog).
    static void DisableFog();

    bool isShowGizmos() const { return IsShowGizmos; }

private:
    bool IsShowGizmos = true;  // authoring only
};

// In the class's namespace, where argument-dependent lookup finds it.
BOOST_DESCRIBE_STRUCT(ProceduralFog, (LuaBehaviour),
                      (IsEnableFog, Hue, OverallIntensity, MaxIntensity, ViewFogIntensity, ViewFogStartY,
                       ViewFogDistance, FogIntensity, FogStartY, FogAtten))

}  // namespace kz9
