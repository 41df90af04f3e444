#pragma once
// The client of this build: the Android client when the Java bridge runs (`--java`), the desktop
// simulator otherwise; `kz9 run --sdk simulator|java` chooses explicitly. It forwards every call to the
// one it picked when it was made.
#include <memory>
#include <string>

#include "sdk/QvClient.h"

namespace kz9 {

class QvSDKClient : public QvClient {
public:
    enum class Kind { Auto, Simulator, Java };
    // Read when the client is made (the first SDK call); kept across static resets only by who sets it.
    static inline Kind Choice = Kind::Auto;
    // "simulator", "java" or "auto"; false for anything else.
    static bool Choose(const std::string& name);
    static Kind Picked();  // what Auto resolves to now

    QvSDKClient();
    std::optional<std::string> invoke(const std::string& apiName, const std::string& jsonStr) override;
    bool isSupport(const std::string& apiName) override;
    bool setCallbackDefault(const std::string& callbackFuncName, const std::string& callbackObjectName) override;
    bool setInvoker(QvInvoker* invoker) override;

    Kind kind() const { return kind_; }
    QvClient& inner() { return *inner_; }

private:
    Kind kind_;
    std::unique_ptr<QvClient> inner_;
};

}  // namespace kz9
