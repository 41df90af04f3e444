#pragma once
// A way of performing SDK calls: the Android client (the SDK's Java class over the Java bridge) or
// the desktop simulator. Calls cross as (API name, JSON text); answers come back later through the
// answer route that setCallbackDefault names.
#include <optional>
#include <string>

namespace kz9 {

class QvInvoker;

class QvClient {
public:
    virtual ~QvClient() = default;
    virtual std::optional<std::string> invoke(const std::string& apiName, const std::string& jsonStr) = 0;
    virtual bool isSupport(const std::string& apiName) = 0;
    virtual bool setCallbackDefault(const std::string& callbackFuncName, const std::string& callbackObjectName) = 0;
    // Offered by a new invoker; only the simulator takes it (it answers into that invoker's route).
    virtual bool setInvoker(QvInvoker*) { return false; }
};

}  // namespace kz9
