#pragma once
// Internal to the engine core: delivering life moments to components, each call guarded so that an
// error is reported and the frame goes on.
#include <exception>
#include <utility>

namespace kz9::engine {

class Component;
class GameObject;

class LifeMoments {
public:
    // Awake (once) and, when enabled, OnEnable; the object must be active in the hierarchy.
    static void Activate(Component& c);
    static void EnableIfNeeded(Component& c);
    // OnDisable when OnEnable was delivered; also stops the component's routines when asked.
    static void DisableIfNeeded(Component& c);
    // Reports an error caught around a life moment on the exception channel.
    static void Report(const std::exception& e, const char* where);
    static void ReportUnknown(const char* where);

    template <class F>
    static bool Guard(const char* where, F&& f) {
        try {
            std::forward<F>(f)();
            return true;
        } catch (const std::exception& e) {
            Report(e, where);
        } catch (...) {
            ReportUnknown(where);
        }
        return false;
    }
};

}  // namespace kz9::engine
