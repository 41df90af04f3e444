/*
 * Takes a script's SDK call to the client picked for this build and brings the answer back.
 * QvSDK::invoke sees to the holder object first, then hands the request to the one shared invoker,
 * whose QvSDKClient forwards it to the Java or the simulated client. An answer returns as a
 * message to the holder, which passes its text to that same invoker. The holder pointer, the
 * invoker and hasInit are static and are reset together by ResetStatics.
 */
#include "sdk/QvSDK.h"

#include "engine/core/BuildSettings.h"
#include "engine/core/GameObject.h"
#include "engine/core/Player.h"
#include "engine/core/StaticState.h"
#include "engine/java/JavaVm.h"
#include "sdk/QvCallbackHolder.h"
#include "sdk/QvSDKClientAndroid.h"
#include "sdk/QvSDKClientEditor.h"

namespace kz9 {

// ---- the front ----

QvText QvSDK::invoke(const QvText& apiName, std::shared_ptr<QvParam> param, QvBack callback) {
    if (!hasInit) SetUpHolder();
    return QvSDKApi<QvSDKClient>::invoke(apiName, std::move(param), std::move(callback));
}

bool QvSDK::isSupport(const QvText& apiName) {
    if (!hasInit) SetUpHolder();
    return QvSDKApi<QvSDKClient>::isSupport(apiName);
}

std::string QvSDK::HolderObjectName() { return std::string("QvBackObj:") + CLIENT_TYPE_NAME; }

void QvSDK::SetUpHolder() {
    if (!QvCallbackHolder::Instance() && engine::Player::CurrentOrNull()) {
        auto go = engine::GameObject::Create(HolderObjectName());
        auto holder = go->AddComponent<QvCallbackHolder>();
        go->DontDestroyOnLoad();
        // Comes before the caller's first request goes out, so that its answer already has an
        // object and a method to go to. If the host has made no SDK call yet, this also builds the
        // invoker and so settles the client's kind.
        QvSDKApi<QvSDKClient>::setCallbackDefault(std::string(QvCallbackHolder::RECEIVE_METHOD), go->name());
        QvCallbackHolder::SetInstance(holder);
    }
    // Set even when no holder was made: after a first call without a current Player, invoke and
    // isSupport do not try again until ResetStatics clears the flag.
    hasInit = true;
}

void QvSDK::ResetStatics() {
    hasInit = false;
    QvSDKApi<QvSDKClient>::ResetInvoker();
    QvCallbackHolder::SetInstance(nullptr);
    QvInvoker::ObserveOnInvoke.Clear();
    QvInvoker::ObserveOnCallback.Clear();
}

KZ9_STATIC_RESET(QvSDK) { QvSDK::ResetStatics(); }

// ---- the holder ----

bool QvCallbackHolder::ReceiveMessage(const std::string& method, const std::string& arg) {
    if (method != RECEIVE_METHOD) return false;
    OnCallbackQv(arg);
    return true;
}

void QvCallbackHolder::OnCallbackQv(const std::string& str) { QvSDKApi<QvSDKClient>::onCallbackDefault(str); }

std::shared_ptr<QvCallbackHolder> QvCallbackHolder::Instance() {
    auto h = instance_.lock();
    // A destroyed holder counts as none, even while something still keeps the pointer alive.
    if (h && h->IsDestroyed()) return nullptr;
    return h;
}

void QvCallbackHolder::SetInstance(std::shared_ptr<QvCallbackHolder> holder) { instance_ = holder; }

// ---- the client of this build ----

bool QvSDKClient::Choose(const std::string& name) {
    if (name == "simulator")
        Choice = Kind::Simulator;
    else if (name == "java")
        Choice = Kind::Java;
    else if (name == "auto")
        Choice = Kind::Auto;
    else
        return false;
    return true;
}

// An explicit Choice wins, then the sdk.client setting, then the state of the Java bridge: with
// Choice Auto and the setting "simulator", the simulator is picked even when the bridge is
// enabled. Other setting texts count as unset.
QvSDKClient::Kind QvSDKClient::Picked() {
    if (Choice != Kind::Auto) return Choice;
    const std::string setting =
        engine::BuildSettings::Has("sdk.client") ? engine::BuildSettings::Get("sdk.client") : "";
    if (setting == "simulator") return Kind::Simulator;
    if (setting == "java") return Kind::Java;
    return engine::java::JavaVm::Enabled() ? Kind::Java : Kind::Simulator;
}

QvSDKClient::QvSDKClient() : kind_(Picked()) {
    if (kind_ == Kind::Java) {
        // `--sdk java` without `--java`: the class path comes from the settings all the same.
        if (!engine::java::JavaVm::Enabled()) engine::java::JavaVm::EnableFromSettings();
        // Made after the bridge is enabled, because its constructor looks up the Java class at
        // once.
        inner_ = std::make_unique<QvSDKClientAndroid>();
    } else {
        inner_ = std::make_unique<QvSDKClientEditor>();
    }
}

std::optional<std::string> QvSDKClient::invoke(const std::string& apiName, const std::string& jsonStr) {
    return inner_->invoke(apiName, jsonStr);
}
bool QvSDKClient::isSupport(const std::string& apiName) { return inner_->isSupport(apiName); }
bool QvSDKClient::setCallbackDefault(const std::string& f, const std::string& o) {
    return inner_->setCallbackDefault(f, o);
}
bool QvSDKClient::setInvoker(QvInvoker* invoker) { return inner_->setInvoker(invoker); }

}  // namespace kz9
