/*
 * Reads and sets screen brightness through Java calls on the current activity. Each Try method
 * fetches the activity anew and turns any exception thrown in its body into a log entry. A window
 * value is a fraction from 0 to 1, or -1 to follow the system, while the system setting is a whole
 * number on the device's own scale; maxBrightness links the two.
 */
#include "scripting/device/ScreenUtil.h"

#include <string>

#include "engine/console/Console.h"
#include "engine/java/JavaVm.h"
#include "scripting/device/AndroidFunc.h"
#include "base/Log.h"

namespace kz9 {
using namespace engine::java;

namespace {
constexpr const char* kSettings = "android.provider.Settings$System";
constexpr const char* kBrightness = "screen_brightness";

JavaObject Activity() {
    JavaObject a = CurrentActivity();
    if (a.IsNull()) throw std::runtime_error("no current activity");
    return a;
}

// On the activity's UI thread: the window's "screenBrightness" attribute, applied.
void SetWindowBrightness(const JavaObject& activity, float value) {
    // Android lets only the UI thread change a window. The lambda may run after this function has
    // returned, so it holds copies of the activity and the value.
    activity.Call("runOnUiThread", JavaVm::Runnable([activity, value] {
        auto window = activity.Call<JavaObject>("getWindow");
        auto attributes = window.Call<JavaObject>("getAttributes");
        attributes.Set("screenBrightness", value);
        // The changed attributes take effect once they are handed back to the window.
        window.Call("setAttributes", attributes);
    }));
}
}  // namespace

void ScreenUtil::SetMaxBrightness(float value) { maxBrightness = value; }

int ScreenUtil::TryGetBrightness() {
    try {
        auto resolver = Activity().Call<JavaObject>("getContentResolver");
        int value = JavaClass::Find(kSettings).CallStatic<int>("getInt", resolver, kBrightness);
        // With no maximum set the scale is taken to end at 255, so a reading of 1023 is reported
        // as 255. Once a maximum is set, the reading is returned as it is.
        if (maxBrightness < 0 && value > 254) return 255;
        return value;
    } catch (const std::exception& e) {
        LogJavaFailure(e);
        return -1;
    }
}

void ScreenUtil::TrySetActivityBrightness(int brightness) {
    try {
        // As a fraction: integer division would give 0 for anything below the maximum.
        float target = brightness < 0 ? -1.0f
                                      : static_cast<float>(brightness) / (maxBrightness > 0 ? maxBrightness : 255.0f);
        // With no maximum set, 51 gives 51 / 255 = 0.2; with a maximum of 1020 it gives 0.05.
        SetWindowBrightness(Activity(), target);
    } catch (const std::exception& e) {
        LogJavaFailure(e);
    }
}

void ScreenUtil::TrySetSystemBrightness(int brightness) {
    try {
        JavaObject activity = Activity();
        auto resolver = activity.Call<JavaObject>("getContentResolver");
        int level = JavaClass::Find("android.os.Build$VERSION").GetStatic<int>("SDK_INT");
        // The permission query only exists from level 23 on; older systems are left alone.
        if (level < 23) {
            Log::Debug("TrySetSystemBrightness: platform level {0} has no write-settings query", {std::to_string(level)});
            return;
        }
        auto settings = JavaClass::Find(kSettings);
        if (settings.CallStatic<bool>("canWrite", activity)) {
            settings.CallStatic<bool>("putInt", resolver, kBrightness, brightness);
            // Drops the window's own brightness, which would otherwise keep hiding the system
            // value just written.
            SetWindowBrightness(activity, -1.0f);
            return;
        }
        // The package URI points the settings screen at this app. Nothing is written on this path,
        // so the caller has to call again after the user grants the permission.
        auto uri = JavaClass::Find("android.net.Uri")
                       .CallStatic<JavaObject>("parse", "package:" + activity.Call<std::string>("getPackageName"));
        auto intent = JavaClass::Find("android.content.Intent").New();
        intent.Call<JavaObject>("setAction", "android.settings.action.MANAGE_WRITE_SETTINGS");
        intent.Call<JavaObject>("setData", uri);
        activity.Call("startActivity", intent);
    } catch (const std::exception& e) {
        LogJavaFailure(e);
    }
}

}  // namespace kz9
