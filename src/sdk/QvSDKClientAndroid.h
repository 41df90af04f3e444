#pragma once
// The SDK's Java class over the Java bridge: its static invoke, isSupport and setCallbackDefault.
// Failures are logged and give null or false; they never reach the caller.
#include <optional>
#include <string>

#include "engine/java/JavaObject.h"
#include "sdk/QvClient.h"

namespace kz9 {

class QvSDKClientAndroid : public QvClient {
public:
    static constexpr const char* CLASS_NAME = "com.plim.qvsdk.vela.sdk.QvSDKVela";

    QvSDKClientAndroid();
    std::optional<std::string> invoke(const std::string& apiName, const std::string& jsonStr) override;
    bool isSupport(const std::string& apiName) override;
    bool setCallbackDefault(const std::string& callbackFuncName, const std::string& callbackObjectName) override;
    bool loaded() const { return _sdkClass.has_value(); }

private:
    std::optional<engine::java::JavaClass> _sdkClass;
};

}  // namespace kz9
