// ScreenUtil and AndroidFunc through the real JVM and the stand-ins of the phone's Java side.
#include <gtest/gtest.h>
#include <lua.hpp>

#include "engine/assets/Asset.h"
#include "jvm/JvmTest.h"
#include "scripting/AndroidActionHandler.h"
#include "scripting/MainLua.h"
#include "scripting/device/AndroidFunc.h"
#include "scripting/device/ScreenUtil.h"

namespace kz9::test {
namespace {
using namespace engine::java;

// Shares the route to the Java side: device brightness is read and written through the settings
// class, window brightness and started screens through the activity. Helpers use the fixture's
// current activity, so a test that replaces it also redirects them.
class DeviceUtilitiesTest : public JvmTest {
protected:
    JavaClass settings() { return JavaClass::Find("android.provider.Settings$System"); }
    // Writes are allowed only for this one call; the code under test then starts without the
    // permission, unless a test grants it.
    void SetDeviceBrightness(int v) {
        settings().CallStatic("setWriteAllowed", true);
        settings().CallStatic<bool>("putInt", activity.Call<JavaObject>("getContentResolver"), "screen_brightness", v);
        settings().CallStatic("setWriteAllowed", false);
    }
    int DeviceBrightness() {
        // -100 is the default for a setting that was never written. It lies outside the brightness
        // range, so a test can tell "not written" from any real value.
        return settings().CallStatic<int>("getInt", activity.Call<JavaObject>("getContentResolver"), "screen_brightness", -100);
    }
    float WindowBrightness() {
        // Window changes are applied on the UI thread, so it has to catch up before the value is
        // read.
        AwaitUi();
        return activity.Call<JavaObject>("getWindow").Call<float>("appliedBrightness");
    }
    int StartedCount() {
        // Intent[] comes back as an object; its length through java.lang.reflect.Array.
        return JavaClass::Find("java.lang.reflect.Array").CallStatic<int>("getLength", activity.Call<JavaObject>("startedActivities"));
    }
    JavaObject Started(int i) {
        return JavaClass::Find("java.lang.reflect.Array").CallStatic<JavaObject>("get", activity.Call<JavaObject>("startedActivities"), i);
    }
    std::string Exceptions() { return ConsoleText(engine::LogChannel::Exception); }
};

TEST_F(DeviceUtilitiesTest, ReadingTheBrightnessCapsAtTheMaximumOnlyWhenItIsNotSet) {
    struct Case {
        float max;
        int device, read;
    } cases[] = {{-1, 1023, 255}, {1023, 1023, 1023}, {-1, 254, 254}, {-1, 255, 255}, {-1, 0, 0}, {2047, 300, 300}};
    // With no maximum, a device value of 1023 reads as 255 while 254 passes unchanged. Once a
    // maximum is set the value comes back as it is: 1023 under 1023, 300 under 2047.
    for (const Case& c : cases) {
        // The maximum is static, so without this reset the 1023 of the second case would still
        // apply in the third.
        ScreenUtil::maxBrightness = -1;
        if (c.max > 0) ScreenUtil::SetMaxBrightness(c.max);
        SetDeviceBrightness(c.device);
        EXPECT_EQ(ScreenUtil::TryGetBrightness(), c.read) << "max " << c.max << ", device " << c.device;
    }
    EXPECT_EQ(Exceptions(), "");
}

TEST_F(DeviceUtilitiesTest, WindowBrightnessIsAFractionOfTheMaximumOrFollowsTheSystem) {
    struct Case {
        float max;
        int brightness;
        float window;
    } cases[] = {
        {-1, -5, -1.0f},            // follows the system
        {-1, 128, 128 / 255.0f},
        {-1, 300, 300 / 255.0f},    // over 255 without a maximum: not truncated to 0
        {1023, 512, 512 / 1023.0f},
        {1023, 0, 0.0f},
    };
    // The divisor is the maximum, or 255 when none is set: 512 of 1023 gives about 0.5, and 300 of
    // 255 about 1.18, which is passed on unclamped. A negative brightness becomes -1, the value
    // for following the system.
    for (const Case& c : cases) {
        ScreenUtil::maxBrightness = c.max;
        ScreenUtil::TrySetActivityBrightness(c.brightness);
        EXPECT_FLOAT_EQ(WindowBrightness(), c.window) << "max " << c.max << ", brightness " << c.brightness;
    }
    EXPECT_EQ(Exceptions(), "");
}

TEST_F(DeviceUtilitiesTest, SystemBrightnessWithPermissionIsWrittenAndTheWindowFollowsIt) {
    // The window first gets a brightness of its own, about 0.39, so the -1 further down proves
    // that the system write reset it.
    ScreenUtil::TrySetActivityBrightness(100);
    ASSERT_NEAR(WindowBrightness(), 100 / 255.0f, 1e-6);
    settings().CallStatic("setWriteAllowed", true);
    ScreenUtil::TrySetSystemBrightness(180);
    EXPECT_EQ(DeviceBrightness(), 180);
    EXPECT_FLOAT_EQ(WindowBrightness(), -1.0f);
    // With the permission granted there is no reason to open the settings screen.
    EXPECT_EQ(StartedCount(), 0);
    EXPECT_EQ(Exceptions(), "");
}

TEST_F(DeviceUtilitiesTest, WithoutPermissionTheSettingsScreenOpensFromLevel23AndBelowNothingHappens) {
    struct Case {
        int level;
        int started;
    } cases[] = {{23, 1}, {33, 1}, {22, 0}, {19, 0}};
    for (const Case& c : cases) {
        // A new activity for each case starts with an empty list of started screens, so the counts
        // do not add up. It must also become currentActivity, where the code under test finds it.
        activity = JavaClass::Find("kz9.game.GameActivity").New();
        JavaClass::Find(JavaVm::kPlayerClass).SetStatic("currentActivity", activity);
        // Android has had the screen for granting this permission since API level 23, so 22 and 23
        // are the two sides of the limit.
        JavaClass::Find("android.os.Build$VERSION").SetStatic("SDK_INT", c.level);
        ScreenUtil::TrySetSystemBrightness(77);
        EXPECT_EQ(DeviceBrightness(), -100) << "level " << c.level << ": written without permission";
        // An ASSERT, because Started(0) below needs the list to hold an entry.
        ASSERT_EQ(StartedCount(), c.started) << "level " << c.level;
        if (c.started) {
            JavaObject intent = Started(0);
            EXPECT_EQ(intent.Call<std::string>("getAction"), "android.settings.action.MANAGE_WRITE_SETTINGS");
            EXPECT_EQ(intent.Call<JavaObject>("getData").ToString(), "package:kz9.game");
        }
    }
    EXPECT_EQ(Exceptions(), "");
}

TEST_F(DeviceUtilitiesTest, WithoutAnActivityEveryOperationLogsAndGivesItsFailureResult) {
    // With no activity to call, reading gives -1, while the other calls return nothing and only
    // leave an entry in the exception log.
    JavaClass::Find(JavaVm::kPlayerClass).SetStatic("currentActivity", nullptr);
    EXPECT_EQ(ScreenUtil::TryGetBrightness(), -1);
    ScreenUtil::TrySetActivityBrightness(10);
    ScreenUtil::TrySetSystemBrightness(10);
    AndroidFunc::Call("x");
    const std::string ex = Exceptions();
    EXPECT_NE(ex.find("no current activity"), std::string::npos) << ex;
    EXPECT_NE(ex.find("AndroidCall CallAndroidFunc: no current activity"), std::string::npos) << ex;
}

TEST_F(DeviceUtilitiesTest, AndroidCallReachesTheActivityAndItsAnswerReachesTheScripts) {
    auto go = engine::GameObject::Create("UpdateWork");
    go->AddComponent<AndroidActionHandler>();
    const std::string first = R"(
        answers = {}
        function AndroidCallBack(p) answers[#answers + 1] = p end
        AndroidFunc.Call("open 😀 \"shop\"")
        AndroidFunc.CallNoParam("vibrate")
        AndroidFunc.AndroidCall("CallAndroidFunc", {"direct"})
    )";
    // The script must be in the dictionary before MainLua is added, since that component runs it.
    MainLua::LuaDic["First.FirstLua"] =
        std::make_shared<engine::TextAsset>("First.FirstLua", std::vector<std::uint8_t>(first.begin(), first.end()));
    go->AddComponent<MainLua>();
    lua_State* L = MainLua::Instance()->GetEnv()->L();
    // Copies the Lua table into C++ and leaves the stack as it was, which matters because this
    // runs again on each check. Before the script has set the global, its value is nil with raw
    // length 0, so the result is empty.
    auto answers = [&] {
        lua_getglobal(L, "answers");
        std::vector<std::string> out;
        for (lua_Integer i = 1, n = static_cast<lua_Integer>(lua_rawlen(L, -1)); i <= n; ++i) {
            lua_rawgeti(L, -1, i);
            // The string is copied before the pop, as Lua may free it once it has left the stack.
            out.push_back(lua_tostring(L, -1));
            lua_pop(L, 1);
        }
        lua_pop(L, 1);
        return out;
    };
    // The activity answers on its UI thread; each answer reaches the scripts in a later frame.
    ASSERT_TRUE(StepUntil([&] {
        // Lets the UI thread finish its answers first, so that later frames can deliver them.
        AwaitUi();
        return answers().size() == 3;
    }, 10)) << Exceptions();
    // Answers keep the order of the calls. The quotes inside the first parameter come back escaped
    // and the emoji intact, so the text survives the way from Lua to Java and back as JSON.
    EXPECT_EQ(answers(), (std::vector<std::string>{
                             R"({"method":"CallAndroidFunc","param":"open 😀 \"shop\""})",
                             R"({"method":"CallAndroidFuncNoParam","param":"vibrate"})",
                             R"({"method":"CallAndroidFunc","param":"direct"})",
                         }));
    auto calls = activity.Call<JavaObject>("calls");
    // Exactly three calls reached the activity, so none was repeated or lost.
    EXPECT_EQ(JavaClass::Find("java.lang.reflect.Array").CallStatic<int>("getLength", calls), 3);
    EXPECT_NE(ConsoleText(engine::LogChannel::Info).find("CallSDKFun param=open"), std::string::npos);
    // A method the activity lacks is logged and swallowed.
    AndroidFunc::AndroidCall("NoSuchMethod", nullptr);
    // A null argument list counts as no arguments, hence the empty parentheses in the message.
    EXPECT_NE(Exceptions().find("no method kz9.game.GameActivity.NoSuchMethod takes ()"), std::string::npos) << Exceptions();
}

}  // namespace
}  // namespace kz9::test
