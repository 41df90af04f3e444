#pragma once
// Screen facts and settings the host changes. On the phone the platform applies them; the desktop
// layer keeps them for the host and for tests.
namespace kz9::engine {

struct Screen {
    static constexpr int NeverSleep = -1;
    static constexpr int SystemSetting = -2;
    // Seconds of inactivity before the screen dims, or one of the two constants.
    static inline int sleepTimeout = SystemSetting;
};

}  // namespace kz9::engine
