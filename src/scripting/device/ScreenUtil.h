#pragma once
// Screen brightness on Android: the system setting "screen_brightness" and the game window's own
// brightness. Window changes run on the activity's UI thread. Failures (no JVM, no activity, a Java
// exception) are logged and swallowed; TryGetBrightness then gives -1.
namespace kz9 {

struct ScreenUtil {
    // The device's largest brightness setting; -1 = not set.
    static inline float maxBrightness = -1;

    static void SetMaxBrightness(float value);
    static int TryGetBrightness();
    // Negative: follow the system; otherwise brightness out of maxBrightness (255 when not set).
    static void TrySetActivityBrightness(int brightness);
    // Writes the system setting when the app may; on level 23 and later without the permission, opens
    // the screen where the user grants it. Below level 23 nothing is done.
    static void TrySetSystemBrightness(int brightness);
};

}  // namespace kz9
