// The device utilities without the JVM (no --java): each logs its failure and gives its failure
// result, from C++ and from the scripts; the iOS counterparts do nothing.
#include <gtest/gtest.h>
#include <lua.hpp>

#include "engine/lua/LuaState.h"
#include "scripting/device/AndroidFunc.h"
#include "scripting/device/ScreenUtil.h"
#include "support/EngineTest.h"

namespace kz9 {
namespace {

class DeviceWithoutJavaTest : public test::EngineTest {};

TEST_F(DeviceWithoutJavaTest, CallsLogAndGiveTheirFailureResults) {
    engine::LuaState lua;
    lua.DoString(R"(
        brightness = ScreenUtil.TryGetBrightness()
        ScreenUtil.SetMaxBrightness(1023)
        ScreenUtil.TrySetActivityBrightness(100)
        ScreenUtil.TrySetSystemBrightness(100)
        AndroidFunc.Init()
        AndroidFunc.Call("a")
        AndroidFunc.CallNoParam("b")
        AndroidFunc.AndroidCall("CallAndroidFunc", {"c", 1, true, 2.5})
        AndroidFunc.AndroidCall("CallAndroidFuncNoParam", nil)
        activity = AndroidFunc.platformAndroidObject
        IOSFunc.Call("share", {"x"})
        IOSFunc.iOSLog("ios")
    )", "device");
    lua_getglobal(lua.L(), "brightness");
    EXPECT_EQ(lua_tointeger(lua.L(), -1), -1);
    lua_getglobal(lua.L(), "activity");
    EXPECT_TRUE(lua_isnil(lua.L(), -1));
    lua_pop(lua.L(), 2);
    EXPECT_FLOAT_EQ(ScreenUtil::maxBrightness, 1023);
    std::string ex = ConsoleText(engine::LogChannel::Exception);
    // One logged failure per Android call: four ScreenUtil/Init ones and four AndroidCall ones.
    std::size_t count = 0;
    for (std::size_t p = ex.find("the Java VM is off"); p != std::string::npos; p = ex.find("the Java VM is off", p + 1)) ++count;
    EXPECT_EQ(count, 8u) << ex;
}

}  // namespace
}  // namespace kz9
