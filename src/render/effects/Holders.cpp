#include "render/effects/Holders.h"

#include "engine/graphics/Light.h"
#include "engine/graphics/Material.h"
#include "scripting/CsData.h"

// Object references do not go into CsData; the scripts read them as fields.
BOOST_DESCRIBE_STRUCT(kz9::SceneData, (kz9::LuaBehaviour), (SunLight, SkyBox))

namespace kz9 {
KZ9_LUA_BEHAVIOUR_FIELDS(SceneData)
}  // namespace kz9
