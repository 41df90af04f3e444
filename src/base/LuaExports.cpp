// Log as the scripts see it: any Lua value as the message, composite-format arguments after it.
#include <lua.hpp>

#include <string>
#include <vector>

#include "base/Log.h"
#include "engine/lua/LuaExport.h"

namespace kz9 {
namespace {

// Any Lua value as text, the way the scripts pass messages ("nil", numbers, tables...).
std::string Text(lua_State* L, int idx) {
    std::size_t n = 0;
    const char* s = luaL_tolstring(L, idx, &n);
    std::string out(s, n);
    lua_pop(L, 1);
    return out;
}

int LuaDebug(lua_State* L) {
    std::vector<std::string> args;
    for (int i = 2; i <= lua_gettop(L); ++i) args.push_back(Text(L, i));
    Log::Debug(Text(L, 1), args);
    return 0;
}
// A one-message log call taking any Lua value.
template <void (*Fn)(const std::string&)>
int OneText(lua_State* L) {
    Fn(Text(L, 1));
    return 0;
}

int LuaException(lua_State* L) {
    std::string text = Text(L, 1);
    luaL_traceback(L, L, nullptr, 1);
    std::string stack = lua_tostring(L, -1);
    lua_pop(L, 1);
    Log::Exception(text, stack);
    return 0;
}

}  // namespace

KZ9_LUA_EXPORTS(Log) {
    x.Class<Log>("Log")
        .Constant("TRACE", Log::TRACE)
        .Constant("DEBUG", Log::DEBUG)
        .Constant("INFO", Log::INFO)
        .Constant("WARN", Log::WARN)
        .Constant("RECORD", Log::RECORD)
        .Constant("EXCEPTION", Log::EXCEPTION)
        .Constant("ERROR", Log::ERROR)
        .StaticField("LogLevel", &Log::LogLevel)
        .StaticField("RecordLevel", &Log::RecordLevel)
        .StaticField("LOG_FILE_COUNT", &Log::LOG_FILE_COUNT)
        .StaticField("LOG_FILE_MAXSIZE", &Log::LOG_FILE_MAXSIZE)
        .StaticField("LOG_DIR", &Log::LOG_DIR)
        // yyyyMMdd of the open file; the minimum date before one is open.
        .StaticProperty("logFileDate", [] {
            std::string d = Log::OpenFileDate();
            return d.empty() ? std::string("00010101") : d;
        })
        .StaticProperty("IsDevelopmentBuild", &Log::IsDevelopmentBuild)
        .Raw("Debug", &LuaDebug)
        .Raw("Warn", &OneText<&Log::Warn>)
        .Raw("Record", &OneText<&Log::Record>)
        .Raw("ErrorDebug", &OneText<&Log::ErrorDebug>)
        .Raw("Error", &OneText<&Log::Error>)
        .Raw("Exception", &LuaException);
}

}  // namespace kz9
