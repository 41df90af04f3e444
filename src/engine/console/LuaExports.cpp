// The console for scripts: Engine.Debug.
#include "engine/console/Console.h"
#include "engine/device/Device.h"
#include "engine/lua/LuaExport.h"

namespace kz9::engine {
namespace {

// Accepts any Lua value, honouring __tostring. The text is copied before the pop, since Lua may
// collect the pushed string afterwards.
std::string AnyText(lua_State* L, int idx) {
    std::size_t n = 0;
    const char* s = luaL_tolstring(L, idx, &n);
    std::string out(s, n);
    lua_pop(L, 1);
    return out;
}

// The target is a template argument because a plain Lua C function has no place to carry it at run
// time.
template <void (*Write)(const std::string&)>
int LogRaw(lua_State* L) {
    Write(AnyText(L, 1));
    return 0;
}

}  // namespace

KZ9_LUA_EXPORTS(Console) {
    x.Class<Console>("Engine.Debug")
        .Raw("Log", &LogRaw<&Console::Info>)
        .Raw("LogWarning", &LogRaw<&Console::Warning>)
        .Raw("LogError", &LogRaw<&Console::Error>)
        .StaticProperty("isDebugBuild", [] { return Device::Profile().developmentBuild; });
}

}  // namespace kz9::engine
