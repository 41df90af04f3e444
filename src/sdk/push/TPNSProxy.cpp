/*
 * Bridges the scripts to a Java push object through one component on a named game object. An
 * operation with callbacks stores the pair under a numeric key, hands Java the object's name and
 * that key, and gets its answer back through ReceiveMessage as "key#text", which removes the pair
 * and runs one side of it. Push events take the same entrance but go to the receiver, whose
 * handlers stay set between events. Failed Java calls are logged and not thrown to the caller, and
 * pairs leave the map by answer, age, overflow, failed call or destruction.
 */
#include "sdk/push/TPNSProxy.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Player.h"
#include "engine/core/StaticState.h"
#include "engine/java/JavaError.h"
#include "sdk/push/PushJson.h"
#include "base/Log.h"

namespace kz9 {
namespace jv = engine::java;

namespace {

// Without a current player the time reads as 0, so the ages computed then come out as zero or less
// and nothing expires.
double RealNow() {
    auto* p = engine::Player::CurrentOrNull();
    return p ? p->time().realtimeSinceStartup : 0;
}

// A failed Java call on the exception channel. For calls that carry keys only the exception's class
// is told: its message may quote the argument.
void LogFailure(const char* method, const std::exception& e, bool secret) {
    const auto* j = dynamic_cast<const jv::JavaError*>(&e);
    std::string what = e.what();
    if (j && secret && !j->javaClass.empty()) what = j->javaClass + " (message withheld: the call carries a key)";
    Log::Exception(std::string("TPNSProxy.") + method + ": " + what, j ? j->stack : std::string());
}

}  // namespace

TPNSProxy::TPNSProxy() : receiver_(std::make_shared<TPNSMessageReceiver>()) {}

std::shared_ptr<TPNSProxy> TPNSProxy::Instance() {
    // A live proxy is returned even when its Java object was not found, so the lookup runs once
    // per proxy and later calls report the missing object.
    if (_instance && !_instance->IsDestroyed()) return _instance;
    if (_instance) _instance->ReleaseJava();
    auto go = engine::GameObject::Create(kObjectName);
    auto proxy = go->AddComponent<TPNSProxy>();
    if (proxy->m_JavaProxy.IsNull()) {
        try {
            proxy->m_JavaProxy = jv::JavaClass::Find(kJavaClass).CallStatic<jv::JavaObject>("Instance");
            if (proxy->m_JavaProxy.IsNull()) Log::Error(std::string("TPNSProxy: ") + kJavaClass + ".Instance() gave null");
        } catch (const std::exception& e) {
            LogFailure("Instance", e, false);
        }
    }
    // Stored last: if creating the object or component throws, _instance is left as it was and the
    // next call tries again.
    _instance = proxy;
    return proxy;
}

// The Java handle is released first because other owners may still hold the proxy after the reset.
// Numbering restarts, so the next key is "1".
void TPNSProxy::ResetStatics() {
    if (_instance) _instance->ReleaseJava();
    _instance.reset();
    _cbIdx = 0;
}

KZ9_STATIC_RESET(TPNSProxy) { TPNSProxy::ResetStatics(); }

void TPNSProxy::ReleaseJava() {
    m_JavaProxy = {};
}

void TPNSProxy::OnDestroy() {
    ReleaseJava();
    m_callbackMap.clear();  // the scripts' callbacks go with the scene
}

// ---- pending pairs ----

std::string TPNSProxy::GetXGICallbackIdx(SuccessCallback successCallback, FailCallback failCallback) {
    // Makes a pair without starting a Java call; with no method name, warnings about the pair show
    // the key alone.
    return Register(std::move(successCallback), std::move(failCallback), "");
}

// Makes room before inserting: first the expired pairs go, then the oldest ones while the map is
// full, so it holds at most kMaxPending pairs afterwards.
std::string TPNSProxy::Register(SuccessCallback s, FailCallback f, const char* method) {
    DropExpired();
    while (m_callbackMap.size() >= kMaxPending) {
        // The numeric ids are compared, not the text keys, where "10" would sort before "9".
        auto oldest = std::min_element(m_callbackMap.begin(), m_callbackMap.end(),
                                       [](const auto& a, const auto& b) { return a.second.id < b.second.id; });
        Log::Warn("TPNSProxy: " + std::to_string(kMaxPending) + " operations wait for an answer; the oldest (" +
                  oldest->first + " " + oldest->second.method + ") is dropped");
        m_callbackMap.erase(oldest);
    }
    Pending p;
    // An empty callback stays empty: wrapped in a lambda it would look set to the test in
    // CommonCallback.
    if (s) p.callback.sCallback = [s = std::move(s)](const std::string& text) { s(text); };
    if (f) p.callback.fCallback = FailureBranch(std::move(f));
    // Incremented before use, so the first key is "1". The counter is static, so a replacement
    // proxy does not reuse the keys of the one before it until ResetStatics.
    p.id = ++_cbIdx;
    p.registeredAt = RealNow();
    p.method = method;
    std::string idx = std::to_string(p.id);
    m_callbackMap.emplace(idx, std::move(p));
    return idx;
}

// Runs on each Register and not on a timer, so a stale pair may stay longer in the map;
// CommonCallback therefore checks the age again.
void TPNSProxy::DropExpired() {
    const double now = RealNow();
    for (auto it = m_callbackMap.begin(); it != m_callbackMap.end();) {
        if (now - it->second.registeredAt > kPendingSeconds) {
            Log::Warn("TPNSProxy: no answer to " + it->first + " " + it->second.method + " within " +
                      std::to_string(static_cast<int>(kPendingSeconds)) + " s; its callbacks are dropped");
            it = m_callbackMap.erase(it);
        } else {
            ++it;
        }
    }
}

// ---- answers ----

void TPNSProxy::CommonSucCallback(const std::string& param) { CommonCallback(param, true); }
void TPNSProxy::CommonFailCallback(const std::string& param) { CommonCallback(param, false); }

void TPNSProxy::CommonCallback(const std::string& param, bool isSuc) {
    // Splits at the first '#': "12#a#b" gives key "12" and text "a#b", and "12#" gives an empty
    // text.
    auto hash = param.find('#');
    if (hash == std::string::npos) return;
    auto it = m_callbackMap.find(param.substr(0, hash));
    if (it == m_callbackMap.end()) return;
    // Out of the map before the call: a callback that fails or starts another operation cannot make
    // this answer count twice.
    Pending p = std::move(it->second);
    m_callbackMap.erase(it);
    // The pair is already out of the map, so a late answer uses it up and runs neither callback.
    if (RealNow() - p.registeredAt > kPendingSeconds) return;  // kept no longer than promised
    const std::string rest = param.substr(hash + 1);
    const auto& branch = isSuc ? p.callback.sCallback : p.callback.fCallback;
    if (branch) branch(rest);
}

void TPNSProxy::OnReceiverCallback(const std::string& jsonStr) {
    if (receiver_) receiver_->Trigger(jsonStr);
}

// Names are matched exactly. True means the name is known, not that a callback ran: an answer with
// an unknown key also gives true.
bool TPNSProxy::ReceiveMessage(const std::string& method, const std::string& arg) {
    if (method == "CommonSucCallback") CommonSucCallback(arg);
    else if (method == "CommonFailCallback") CommonFailCallback(arg);
    else if (method == "OnReceiverCallback") OnReceiverCallback(arg);
    else return false;
    return true;
}

// ---- calls into Java ----

bool TPNSProxy::InvokeArgs(const char* method, std::span<const jv::JavaArg> args, bool secret) {
    if (m_JavaProxy.IsNull()) {
        Log::Error(std::string("TPNSProxy.") + method + ": no Java push proxy (" + kJavaClass + ")");
        return false;
    }
    try {
        // Success means that the Java method returned without an exception; the outcome of the
        // operation comes later through a callback.
        m_JavaProxy.CallArgs(method, args);
        return true;
    } catch (const std::exception& e) {
        LogFailure(method, e, secret);
        return false;
    }
}

template <class... A>
bool TPNSProxy::Invoke(const char* method, const A&... args) {
    // The extra empty argument keeps the array from having zero elements, which C++ forbids; the
    // span leaves it out, so a call without arguments passes 0 of 1.
    const jv::JavaArg a[] = {jv::JavaArg(args)..., jv::JavaArg()};
    return InvokeArgs(method, std::span<const jv::JavaArg>(a, sizeof...(A)));
}

// The Java methods called here get two arguments after the leading ones: the game object's name
// and the key, or two nulls when there is no pair to answer.
template <class... A>
void TPNSProxy::InvokeWithCallback(const char* method, SuccessCallback s, FailCallback f, const A&... leading) {
    if (!s && !f) {
        Invoke(method, leading..., nullptr, nullptr);
        return;
    }
    if (m_JavaProxy.IsNull()) {  // fails before a pair is made
        Invoke(method, leading..., nullptr, nullptr);
        return;
    }
    // Registered before the call so that an answer arriving while Java still runs finds its pair.
    const std::string idx = Register(std::move(s), std::move(f), method);
    if (!Invoke(method, leading..., name(), idx)) m_callbackMap.erase(idx);  // no answer can come
}

void TPNSProxy::RegisterPush(SuccessCallback s, FailCallback f) { InvokeWithCallback("registerPush", std::move(s), std::move(f)); }
void TPNSProxy::Unregister(SuccessCallback s, FailCallback f) { InvokeWithCallback("unregister", std::move(s), std::move(f)); }
void TPNSProxy::BindAccount(const std::string& account, SuccessCallback s, FailCallback f) {
    InvokeWithCallback("bindAccount", std::move(s), std::move(f), account);
}
void TPNSProxy::AppendAccount(const std::string& account, SuccessCallback s, FailCallback f) {
    InvokeWithCallback("appendAccount", std::move(s), std::move(f), account);
}
void TPNSProxy::DelAccount(const std::string& account, SuccessCallback s, FailCallback f) {
    InvokeWithCallback("delAccount", std::move(s), std::move(f), account);
}
void TPNSProxy::DelAllAccount(SuccessCallback s, FailCallback f) { InvokeWithCallback("delAllAccount", std::move(s), std::move(f)); }
void TPNSProxy::SetTag(const std::string& tagStr, SuccessCallback s, FailCallback f) {
    InvokeWithCallback("setTag", std::move(s), std::move(f), tagStr);
}
void TPNSProxy::DeleteTag(const std::string& tagStr, SuccessCallback s, FailCallback f) {
    InvokeWithCallback("deleteTag", std::move(s), std::move(f), tagStr);
}
void TPNSProxy::SetTags(const std::string& operationName, const std::vector<std::string>& tags, SuccessCallback s, FailCallback f) {
    InvokeWithCallback("setTags", std::move(s), std::move(f), operationName, tags);
}
void TPNSProxy::AddTags(const std::string& operationName, const std::vector<std::string>& tags, SuccessCallback s, FailCallback f) {
    InvokeWithCallback("addTags", std::move(s), std::move(f), operationName, tags);
}
void TPNSProxy::DeleteTags(const std::string& operationName, const std::vector<std::string>& tags, SuccessCallback s, FailCallback f) {
    InvokeWithCallback("deleteTags", std::move(s), std::move(f), operationName, tags);
}
void TPNSProxy::CleanTags(const std::string& operationName, SuccessCallback s, FailCallback f) {
    InvokeWithCallback("cleanTags", std::move(s), std::move(f), operationName);
}

// Calls Java directly because InvokeArgs gives no return value. A missing Java object and a failed
// call both give nullopt and are told apart in the log.
std::optional<std::string> TPNSProxy::GetToken() {
    if (m_JavaProxy.IsNull()) {
        Log::Error(std::string("TPNSProxy.getToken: no Java push proxy (") + kJavaClass + ")");
        return std::nullopt;
    }
    try {
        return m_JavaProxy.Call<std::optional<std::string>>("getToken");
    } catch (const std::exception& e) {
        LogFailure("getToken", e, false);
        return std::nullopt;
    }
}

std::optional<std::string> TPNSProxy::GetOtherPushToken() {
    if (m_JavaProxy.IsNull()) {
        Log::Error(std::string("TPNSProxy.getOtherPushToken: no Java push proxy (") + kJavaClass + ")");
        return std::nullopt;
    }
    try {
        return m_JavaProxy.Call<std::optional<std::string>>("getOtherPushToken");
    } catch (const std::exception& e) {
        LogFailure("getOtherPushToken", e, false);
        return std::nullopt;
    }
}

void TPNSProxy::CreateNotificationChannel(const std::string& channelId, const std::string& channelName, bool enableVibration,
                                          bool enableLights, bool enableSound, const std::string& soundUri) {
    Invoke("createNotificationChannel", channelId, channelName, enableVibration, enableLights, enableSound, soundUri);
}
void TPNSProxy::CancelNotifaction(int notifactionId) { Invoke("cancelNotifaction", static_cast<std::int32_t>(notifactionId)); }
void TPNSProxy::CancelAllNotifaction() { Invoke("cancelAllNotifaction"); }

void TPNSProxy::AddLocalNotification(int type, const std::string& title, const std::string& content, const std::string& date,
                                     const std::string& hour, const std::string& minute, const std::string& activityName) {
    XGLocalMessage msg;
    msg.type = type;
    msg.title = title;
    msg.content = content;
    msg.date = date;
    msg.hour = hour;
    msg.min = minute;
    msg.action_type = 1;
    msg.activity = activityName;
    AddLocalNotification(msg);
}
// Java receives the record as a single JSON string, not as separate arguments.
void TPNSProxy::AddLocalNotification(const XGLocalMessage& msg) { Invoke("addLocalNotification", ToJson(msg)); }

void TPNSProxy::SetAccessId(std::int64_t accessId) { Invoke("setAccessId", accessId); }

// The key calls: their arguments are secrets.
void TPNSProxy::SetAccessKey(const std::string& accessKey) {
    // Calls InvokeArgs directly because Invoke has no way to mark the arguments as secret.
    const jv::JavaArg a[] = {accessKey};
    InvokeArgs("setAccessKey", a, true);
}
// No key is passed here, so the plain Invoke is enough; the overload below uses the same Java
// method name with two arguments.
void TPNSProxy::SetOppoPushAppKeyAndSecret() { Invoke("setOppoPushAppKeyAndSecret"); }
void TPNSProxy::SetOppoPushAppKeyAndSecret(const std::string& appKey, const std::string& appSecret) {
    const jv::JavaArg a[] = {appKey, appSecret};
    InvokeArgs("setOppoPushAppKeyAndSecret", a, true);
}
void TPNSProxy::SetMiPushAppIdAndKey() { Invoke("setMiPushAppIdAndKey"); }
void TPNSProxy::SetMiPushAppIdAndKey(const std::string& appId, const std::string& appKey) {
    const jv::JavaArg a[] = {appId, appKey};
    InvokeArgs("setMiPushAppIdAndKey", a, true);
}
void TPNSProxy::SetMeizuPushAppIdAndKey() { Invoke("setMeizuPushAppIdAndKey"); }
void TPNSProxy::SetMeizuPushAppIdAndKey(const std::string& appId, const std::string& appKey) {
    const jv::JavaArg a[] = {appId, appKey};
    InvokeArgs("setMeizuPushAppIdAndKey", a, true);
}

// Sent as the text "true" or "false", while EnableDebug sends 1 or 0 and CreateNotificationChannel
// sends booleans; each form has to match what its Java method takes.
void TPNSProxy::EnableOtherPush(bool isEnable) { Invoke("enableOtherPush", isEnable ? "true" : "false"); }
void TPNSProxy::EnableDebug(bool isEnable) { Invoke("enableDebug", static_cast<std::int32_t>(isEnable ? 1 : 0)); }
void TPNSProxy::ChangeHuaweiBadgeNum(int num) { Invoke("changeHuaweiBadgeNum", static_cast<std::int32_t>(num)); }
void TPNSProxy::ResetHuaweiBadgeNum() { Invoke("resetHuaweiBadgeNum"); }
// Passes the object's name without a key: events can come any number of times, so no pair is
// stored and nothing expires.
void TPNSProxy::RegisterReceiverCallback(const std::string& callbackType) {
    Invoke("registerReceiverCallback", callbackType, name());
}

}  // namespace kz9
