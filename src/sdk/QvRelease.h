#pragma once
// Leaving the app: ask the SDK to "release" and go on once it answers, or after a time-out when it
// never does (the sdk.releaseTimeout setting, 3 real seconds by default), so that exit never hangs.
#include <functional>

namespace kz9 {

struct QvRelease {
    // Calls `done` once: on the SDK's answer (whatever its code) or after the time-out. Without a
    // running game there is no answer to wait for, and `done` runs at once.
    static void Run(std::function<void()> done);
    static double TimeoutSeconds();
};

}  // namespace kz9
