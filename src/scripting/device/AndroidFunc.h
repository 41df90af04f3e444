#pragma once
// Calls into the game's own Android activity ("CallAndroidFunc", "CallAndroidFuncNoParam"); it
// answers through AndroidActionHandler.AndroidBackLua. Failures are logged and swallowed.
#include <exception>
#include <string>
#include <vector>

#include "engine/java/JavaObject.h"

namespace kz9 {

struct AndroidFunc {
    // The game's current activity, fetched once.
    static inline engine::java::JavaObject platformAndroidObject;

    static void Init();
    // With `param` null the method is called with no arguments.
    static void AndroidCall(const std::string& methodName, const std::vector<engine::java::JavaValue>* param);
    static void Call(const std::string& param);
    static void CallNoParam(const std::string& param);
};

// The current activity from the engine's player class (null when there is none). Throws JavaError.
engine::java::JavaObject CurrentActivity();
// Logs a caught failure on the exception channel; a Java exception with its Java stack.
void LogJavaFailure(const std::exception& e);

}  // namespace kz9
