#include "render/weather/WeatherSystem.h"

#include "scripting/CsData.h"

namespace kz9 {

KZ9_LUA_BEHAVIOUR_FIELDS(WeatherSystem)

}  // namespace kz9
