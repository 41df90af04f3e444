/*
 * Describes two script-driven light components and supplies their script field support; only
 * MainLightShadow adds a member, idx.
 */
#include "render/lights/CustomLight.h"

#include <boost/describe.hpp>

#include "scripting/CsData.h"

namespace kz9 {

BOOST_DESCRIBE_STRUCT(CustomLight, (LuaBehaviour), ())
KZ9_LUA_BEHAVIOUR_FIELDS(CustomLight)

BOOST_DESCRIBE_STRUCT(MainLightShadow, (LuaBehaviour), (idx))
KZ9_LUA_BEHAVIOUR_FIELDS(MainLightShadow)

}  // namespace kz9
