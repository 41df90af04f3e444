// The device and platform utilities as the scripts see them.
#include "engine/core/StaticState.h"
#include "engine/graphics/Font.h"
#include "engine/java/JavaObject.h"
#include "engine/lua/LuaExport.h"
#include "scripting/AndroidActionHandler.h"
#include "base/CommonVar.h"
#include "scripting/device/AndroidFunc.h"
#include "scripting/device/IOSFunc.h"
#include "scripting/device/ScreenUtil.h"
#include "scripting/device/SortUtil.h"

namespace kz9 {
namespace {
namespace jv = engine::java;

// AndroidFunc.AndroidCall(methodName, {args...} or nil): strings, booleans, numbers, Java objects.
int LuaAndroidCall(lua_State* L) {
    // luaL_checkstring raises a Lua error when the name is missing, before anything reaches Java.
    std::string method = luaL_checkstring(L, 1);
    // Nil and an empty table end in the same call without arguments, since AndroidCall builds an
    // empty list for both.
    if (lua_isnoneornil(L, 2)) {
        AndroidFunc::AndroidCall(method, nullptr);
        return 0;
    }
    luaL_checktype(L, 2, LUA_TTABLE);
    std::vector<jv::JavaValue> args;
    // The length is read once, and a nil within it falls to the default case and is sent as null,
    // so later arguments keep their positions.
    for (lua_Integer i = 1, n = static_cast<lua_Integer>(lua_rawlen(L, 2)); i <= n; ++i) {
        lua_rawgeti(L, 2, i);
        switch (lua_type(L, -1)) {
        case LUA_TBOOLEAN: args.emplace_back(lua_toboolean(L, -1) != 0); break;
        case LUA_TNUMBER:
            if (lua_isinteger(L, -1)) {
                lua_Integer v = lua_tointeger(L, -1);
                // The value picks the width: 2147483647 still goes as 32 bits, 2147483648 goes as
                // 64 bits.
                if (v >= INT32_MIN && v <= INT32_MAX) args.emplace_back(static_cast<std::int32_t>(v));
                else args.emplace_back(static_cast<std::int64_t>(v));
            } else {
                // Lua's float subtype lands here even for whole values, so 3.0 is sent as a double
                // while 3 is sent as an integer.
                args.emplace_back(static_cast<double>(lua_tonumber(L, -1)));
            }
            break;
        case LUA_TSTRING: args.emplace_back(std::string(lua_tostring(L, -1))); break;
        case LUA_TUSERDATA: {
            auto o = engine::luab::Stack<std::shared_ptr<jv::JavaObject>>::Get(L, -1);
            args.emplace_back(o ? *o : jv::JavaObject());
            break;
        }
        default: args.emplace_back(nullptr); break;
        }
        // Removes the element just read, so the stack does not grow with the length of the table.
        lua_pop(L, 1);
    }
    AndroidFunc::AndroidCall(method, &args);
    return 0;
}

}  // namespace

KZ9_STATIC_RESET(DeviceUtilities) {
    ScreenUtil::maxBrightness = -1;
    // Clearing the cached activity makes the next Init fetch the current one again.
    AndroidFunc::platformAndroidObject = {};
    SortUtil::_args.clear();
    SortUtil::_index = 0;
    CommonVar::GameFont.reset();
    CommonVar::TitleFont.reset();
}

KZ9_LUA_EXPORTS(ScriptingDevice) {
    x.Class<jv::JavaObject>("Engine.JavaObject").Method("ToString", &jv::JavaObject::ToString);

    x.Class<ScreenUtil>("ScreenUtil")
        .StaticField("maxBrightness", &ScreenUtil::maxBrightness)
        .StaticMethod("SetMaxBrightness", &ScreenUtil::SetMaxBrightness)
        .StaticMethod("TryGetBrightness", &ScreenUtil::TryGetBrightness)
        .StaticMethod("TrySetActivityBrightness", &ScreenUtil::TrySetActivityBrightness)
        .StaticMethod("TrySetSystemBrightness", &ScreenUtil::TrySetSystemBrightness);

    x.Class<AndroidFunc>("AndroidFunc")
        .StaticProperty("platformAndroidObject",
                        []() -> std::shared_ptr<jv::JavaObject> {
                            // A missing activity is returned as a null pointer, not as a wrapper
                            // around a null object. Otherwise the script gets a new wrapper on
                            // each read, so two reads are not the same host object.
                            if (AndroidFunc::platformAndroidObject.IsNull()) return nullptr;
                            return std::make_shared<jv::JavaObject>(AndroidFunc::platformAndroidObject);
                        })
        .StaticMethod("Init", [] {
            // Init itself lets Java exceptions through. AndroidCall catches them for its own
            // callers, so this direct binding needs its own catch.
            try {
                AndroidFunc::Init();
            } catch (const std::exception& e) {
                LogJavaFailure(e);
            }
        })
        .Raw("AndroidCall", &LuaAndroidCall)
        .StaticMethod("Call", &AndroidFunc::Call)
        .StaticMethod("CallNoParam", &AndroidFunc::CallNoParam);

    x.Class<AndroidActionHandler>("AndroidActionHandler")
        .Base<engine::Component>()
        .Method("AndroidBackLua", &AndroidActionHandler::AndroidBackLua);

    x.Class<IOSFunc>("IOSFunc")
        .StaticMethod("Call", &IOSFunc::Call)
        .StaticMethod("iOSLog", &IOSFunc::iOSLog);
    x.Class<IosActionHandler>("IosActionHandler").Base<engine::Component>();

    // Sort, MakeHeap and HeapSort are bound raw because they inspect the Lua stack themselves:
    // Sort picks its form by argument count and type, and the heap functions take a host list or a
    // table.
    x.Class<SortUtil>("SortUtil")
        .Raw("Sort", &SortUtil::LuaSort)
        .Raw("MakeHeap", &SortUtil::LuaMakeHeap)
        .Raw("HeapSort", &SortUtil::LuaHeapSort)
        .StaticMethod("TestHeap", &SortUtil::TestHeap);
}

}  // namespace kz9
