#pragma once
// The desktop simulator of the SDK, for runs without the Java side. Operations are found by API name;
// answers go out through the answer route (a message to the holder object, delivered in a later
// frame), as the Java side's do, never inside the call.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "sdk/QvClient.h"
#include "sdk/QvParam.h"

namespace kz9 {

class QvSDKClientEditorImpl {
public:
    QvSDKClientEditorImpl();

    using Operation = std::optional<std::string> (QvSDKClientEditorImpl::*)(QvParam&);
    // The simulated operations by API name (what looks them up by name).
    static const std::map<std::string, Operation>& Operations();

    void setInvoker(class QvInvoker* invoker) { _invoker = invoker; }
    void setRoute(std::string method, std::string object);

    QvParam _platformInfo;
    QvParam _deviceInfo;
    QvInvoker* _invoker = nullptr;
    std::shared_ptr<QvParam> _paramLoginState;

    // A user record: uid, name and "ext" with uid, name, token = MD5(uid + name), qvpid, qvgid.
    std::shared_ptr<QvParam> UserRecord(const std::string& uid, const QvText& name) const;

    std::optional<std::string> getPlatformInfo(QvParam&);
    std::optional<std::string> getDeviceInfo(QvParam&);
    std::optional<std::string> setCallbackInitState(QvParam&);
    std::optional<std::string> setCallbackLoginState(QvParam&);
    std::optional<std::string> checkUpdate(QvParam&);
    std::optional<std::string> login(QvParam&);
    std::optional<std::string> switchUser(QvParam&);
    std::optional<std::string> logout(QvParam&);
    std::optional<std::string> setOauthData(QvParam&);
    std::optional<std::string> showExitDialog(QvParam&);
    std::optional<std::string> release(QvParam&);
    std::optional<std::string> logLoginFinish(QvParam&);
    std::optional<std::string> logSelectServer(QvParam&);
    std::optional<std::string> logCreateRole(QvParam&);
    std::optional<std::string> logRoleLevel(QvParam&);
    std::optional<std::string> logEnterGame(QvParam&);
    std::optional<std::string> pay(QvParam&);
    std::optional<std::string> adaptCutout(QvParam&);

private:
    // Answers `request` (its "_id_" and "_keep_" copied) through the route.
    void Answer(const QvParam& request, int code, const QvText& msg, std::shared_ptr<QvParam> data);
    void Check(const std::string& apiName, const QvParam& p, std::initializer_list<const char*> keys) const;
    std::string _routeMethod, _routeObject;
};

class QvSDKClientEditor : public QvClient {
public:
    QvSDKClientEditor() : _impl(std::make_unique<QvSDKClientEditorImpl>()) {}
    std::optional<std::string> invoke(const std::string& apiName, const std::string& jsonStr) override;
    bool isSupport(const std::string& apiName) override;
    // Keeps the route for the simulated answers.
    bool setCallbackDefault(const std::string& callbackFuncName, const std::string& callbackObjectName) override;
    bool setInvoker(QvInvoker* invoker) override;
    QvSDKClientEditorImpl& impl() { return *_impl; }

private:
    std::unique_ptr<QvSDKClientEditorImpl> _impl;
};

}  // namespace kz9
