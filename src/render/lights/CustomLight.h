#pragma once
// Script-driven light components: their life moments go to CustomLightMgr and MainLightShadowMgr.
// MainLightShadow carries one setting for its scripts.
#include <cstdint>

#include "scripting/LuaBehaviour.h"

namespace kz9 {

class CustomLight : public LuaBehaviour {
public:
    KZ9_LUA_BEHAVIOUR(CustomLight)
};

class MainLightShadow : public LuaBehaviour {
public:
    std::int32_t idx = 0;
    KZ9_LUA_BEHAVIOUR(MainLightShadow)
};

}  // namespace kz9
