/*
 * Sends method calls to the game's Java activity and logs a failure instead of passing it to the
 * caller. Call and CallNoParam wrap their string in a one-element list for AndroidCall, which gets
 * the activity through Init and converts the values. Init fetches only while the cached activity
 * is null, so a failed fetch is tried again on the next call.
 */
#include "scripting/device/AndroidFunc.h"

#include <stdexcept>

#include "engine/java/JavaVm.h"
#include "base/Log.h"

namespace kz9 {
using namespace engine::java;

JavaObject CurrentActivity() {
    return JavaClass::Find(JavaVm::kPlayerClass).GetStatic<JavaObject>("currentActivity");
}

void LogJavaFailure(const std::exception& e) {
    if (auto* j = dynamic_cast<const JavaError*>(&e)) Log::Exception(j->what(), j->stack);
    else Log::Exception(e);
}

void AndroidFunc::Init() {
    if (platformAndroidObject.IsNull()) platformAndroidObject = CurrentActivity();
}

void AndroidFunc::AndroidCall(const std::string& methodName, const std::vector<JavaValue>* param) {
    try {
        Init();
        // Init can return normally and still leave a null object, so this case gets its own error.
        if (platformAndroidObject.IsNull()) throw std::runtime_error("AndroidCall " + methodName + ": no current activity");
        std::vector<JavaArg> args;
        if (param)
            for (const JavaValue& v : *param) args.push_back(ArgOf(v));
        platformAndroidObject.CallArgs(methodName, args);
    } catch (const std::exception& e) {
        LogJavaFailure(e);
    }
}

void AndroidFunc::Call(const std::string& param) {
    Log::Debug("CallSDKFun param={0}", {param});
    std::vector<JavaValue> args{param};
    AndroidCall("CallAndroidFunc", &args);
}

void AndroidFunc::CallNoParam(const std::string& param) {
    Log::Debug("CallSDKFunNoParam param={0}", {param});
    std::vector<JavaValue> args{param};
    AndroidCall("CallAndroidFuncNoParam", &args);
}

}  // namespace kz9
