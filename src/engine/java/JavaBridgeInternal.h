#pragma once
// Shared by the bridge's own files: local frames, pending exceptions, the reflection handles.
#include <jni.h>

#include <string>
#include <string_view>

namespace kz9::engine::java {

// Every bridge operation runs in a local frame of its own, so the main thread (which never returns
// to Java) accumulates no local references.
class LocalFrame {
public:
    explicit LocalFrame(JNIEnv* env, jint capacity = 16);
    ~LocalFrame() { env_->PopLocalFrame(nullptr); }
    LocalFrame(const LocalFrame&) = delete;
    LocalFrame& operator=(const LocalFrame&) = delete;

private:
    JNIEnv* env_;
};

// Throws the pending Java exception as a JavaError (cleared); without one, a JavaError naming `what`.
[[noreturn]] void ThrowPending(JNIEnv* env, std::string_view what);
// Throws when a Java exception is pending.
inline void CheckPending(JNIEnv* env, std::string_view what) {
    if (env->ExceptionCheck()) ThrowPending(env, what);
}

// An environment for releasing a reference from any thread, also while the process ends (without
// the thread-local cache); null when the JVM never ran.
JNIEnv* EnvForRelease();

// Looks up the reflection classes and methods the bridge uses; once, right after the JVM starts.
void InitReflection(JNIEnv* env);

// The canonical global reference of a class (kept for the process), by dotted name; `local` is used
// when the class is not known yet.
jclass CanonicalClass(JNIEnv* env, const std::string& dottedName, jclass local, const std::string** nameOut);

}  // namespace kz9::engine::java
