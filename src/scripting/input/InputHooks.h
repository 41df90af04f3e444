#pragma once
// What the input listeners need from the Lua host, without depending on it: the click-sound hook
// (the host forwards it to its script-set UIClickSound) and the shutdown flag (after which no
// listener calls into scripts on the destroy and disable paths). Both are empty by default: no
// sound, not quitting.
#include <functional>
#include <string>

namespace kz9 {

struct InputHooks {
    static inline std::function<void(const std::string& sound, const std::string& objectName)> ClickSound;
    static inline std::function<bool()> IsQuitApp;

    static void PlayClickSound(const std::string& sound, const std::string& objectName) {
        if (ClickSound) ClickSound(sound, objectName);
    }
    static bool Quitting() { return IsQuitApp && IsQuitApp(); }
};

}  // namespace kz9
