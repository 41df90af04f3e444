#pragma once
// The embedded JVM, started on first use and kept for the whole process. It is off until Enable()
// names a class path (the `java.classPath` build setting or `--java`); while off, or when it failed
// to start, every bridge call throws JavaError, which callers log and turn into their failure result.
//
// Threads: the thread that starts the JVM stays attached for good; any other thread is attached on
// its first call and detached when it ends. Java's own threads (the UI thread) are attached already.
#include <jni.h>

#include <functional>
#include <string>
#include <vector>

namespace kz9::engine::java {

class JavaObject;

class JavaVm {
public:
    // The engine's player class on the Java side: its static "currentActivity" and the native
    // "SendMessage" through which Java reaches named scene objects.
    static constexpr const char* kPlayerClass = "kz9.engine.GamePlayer";

    // Allows the JVM to start, with this class path (':'-separated; relative entries are taken from
    // the folder of the running executable) and extra JVM options. With `activityClass`, an instance
    // of it becomes the player class's current activity once the JVM runs (the desktop's stand-in
    // for the phone starting the game's activity). Ignored once running.
    static void Enable(const std::string& classPath, std::vector<std::string> options = {},
                       std::string activityClass = {});
    // Enable() with the build settings `java.classPath` and `java.activityClass`.
    static void EnableFromSettings();
    static bool Enabled();
    static bool Running();
    // The calling thread's JNI environment; starts the JVM on first use. Throws JavaError.
    static JNIEnv* Env();

    // A java.lang.Runnable whose run() calls `work` once, on whatever Java thread runs it. An
    // exception out of `work` is reported on the console's exception channel, never thrown into Java.
    static JavaObject Runnable(std::function<void()> work);

    // Number of threads this bridge attached and has not detached yet (tests).
    static int AttachedThreads();
};

}  // namespace kz9::engine::java
