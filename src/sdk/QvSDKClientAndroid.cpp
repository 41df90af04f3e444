/*
 * Passes each call to a static method of one Java class, looked up once in the constructor. A
 * failed lookup is logged there and leaves _sdkClass empty, after which calls return null or false
 * at once with no further log line. When the class did load, a call that throws fails alone and
 * the next one is tried again.
 */
#include "sdk/QvSDKClientAndroid.h"

#include <exception>

#include "sdk/QvUtil.h"

namespace kz9 {

QvSDKClientAndroid::QvSDKClientAndroid() {
    // Caught here so that the client is still built and its owner can go on without the SDK.
    try {
        _sdkClass = engine::java::JavaClass::Find(CLASS_NAME);
    } catch (const std::exception& e) {
        QvUtil::LogError(std::string("cannot load ") + CLASS_NAME + ": " + e.what());
    }
}

std::optional<std::string> QvSDKClientAndroid::invoke(const std::string& apiName, const std::string& jsonStr) {
    if (!_sdkClass) return std::nullopt;
    try {
        return _sdkClass->CallStatic<std::optional<std::string>>("invoke", apiName, jsonStr);
    } catch (const std::exception& e) {
        QvUtil::LogError("invoke " + apiName + " failed: " + e.what());
        return std::nullopt;
    }
}

bool QvSDKClientAndroid::isSupport(const std::string& apiName) {
    if (!_sdkClass) return false;
    try {
        return _sdkClass->CallStatic<bool>("isSupport", apiName);
    } catch (const std::exception& e) {
        QvUtil::LogError("isSupport " + apiName + " failed: " + e.what());
        return false;
    }
}

bool QvSDKClientAndroid::setCallbackDefault(const std::string& callbackFuncName,
                                            const std::string& callbackObjectName) {
    if (!_sdkClass) return false;
    try {
        return _sdkClass->CallStatic<bool>("setCallbackDefault", callbackFuncName, callbackObjectName);
    } catch (const std::exception& e) {
        QvUtil::LogError(std::string("setCallbackDefault failed: ") + e.what());
        return false;
    }
}

}  // namespace kz9
