#pragma once
// The scripts' front of the push service. Each operation calls the method of the same name on the
// push wrapper's Java proxy; operations with callbacks register the pair under a new id, and the Java
// side answers later with "CommonSucCallback" / "CommonFailCallback" messages to this object
// ("TPNSProxy"), which route to that pair once. Events come as "OnReceiverCallback" messages and go
// to the receiver's handlers.
//
// Ids are unique for the whole process: the proxy lives on a scene object that a scene change
// destroys, and a late answer to an operation of the old scene must not meet a callback of the new
// one. A pair waits at most kPendingSeconds (real time) and at most kMaxPending pairs wait; older
// ones are dropped without a call, and their answers are ignored when they come.
//
// Failures (no Java proxy, a failing Java call) are logged, never thrown to the scripts; a failed
// call's pair is dropped at once. Arguments of the key calls are never logged.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/java/JavaObject.h"
#include "sdk/push/PushRecords.h"
#include "sdk/push/TPNSMessageReceiver.h"
#include "sdk/push/XGIOperateCallback.h"

namespace kz9 {

class TPNSProxy : public engine::Component {
public:
    static constexpr const char* kJavaClass = "com.quorvasdk.txpushsdk.TPNSVelaProxy";
    static constexpr const char* kObjectName = "TPNSProxy";
    static constexpr double kPendingSeconds = 600;
    static constexpr std::size_t kMaxPending = 128;

    using SuccessCallback = std::function<void(std::string)>;
    using FailCallback = std::function<void(int, std::string)>;

    TPNSProxy();
    std::string TypeName() const override { return "TPNSProxy"; }
    bool IsBehaviour() const override { return false; }

    // The proxy of the current scene, made on first use (and again after a scene change).
    static std::shared_ptr<TPNSProxy> Instance();

    const std::shared_ptr<TPNSMessageReceiver>& Receiver() const { return receiver_; }
    void set_Receiver(std::shared_ptr<TPNSMessageReceiver> r) { receiver_ = std::move(r); }

    // Registers a pair and returns its id ("1", "2", ...).
    std::string GetXGICallbackIdx(SuccessCallback successCallback, FailCallback failCallback);

    void RegisterPush(SuccessCallback s, FailCallback f);
    void Unregister(SuccessCallback s, FailCallback f);
    void BindAccount(const std::string& account, SuccessCallback s, FailCallback f);
    void AppendAccount(const std::string& account, SuccessCallback s, FailCallback f);
    void DelAccount(const std::string& account, SuccessCallback s, FailCallback f);
    void DelAllAccount(SuccessCallback s, FailCallback f);
    void SetTag(const std::string& tagStr, SuccessCallback s, FailCallback f);
    void DeleteTag(const std::string& tagStr, SuccessCallback s, FailCallback f);
    void SetTags(const std::string& operationName, const std::vector<std::string>& tags, SuccessCallback s, FailCallback f);
    void AddTags(const std::string& operationName, const std::vector<std::string>& tags, SuccessCallback s, FailCallback f);
    void DeleteTags(const std::string& operationName, const std::vector<std::string>& tags, SuccessCallback s, FailCallback f);
    void CleanTags(const std::string& operationName, SuccessCallback s, FailCallback f);
    // The Java string; none when it is null or the call failed.
    std::optional<std::string> GetToken();
    std::optional<std::string> GetOtherPushToken();
    void CreateNotificationChannel(const std::string& channelId, const std::string& channelName, bool enableVibration,
                                   bool enableLights, bool enableSound, const std::string& soundUri);
    void CancelNotifaction(int notifactionId);
    void CancelAllNotifaction();
    void AddLocalNotification(int type, const std::string& title, const std::string& content, const std::string& date,
                              const std::string& hour, const std::string& minute, const std::string& activityName);
    void AddLocalNotification(const XGLocalMessage& msg);
    void SetAccessId(std::int64_t accessId);
    void SetAccessKey(const std::string& accessKey);
    void SetOppoPushAppKeyAndSecret();
    void SetOppoPushAppKeyAndSecret(const std::string& appKey, const std::string& appSecret);
    void SetMiPushAppIdAndKey();
    void SetMiPushAppIdAndKey(const std::string& appId, const std::string& appKey);
    void SetMeizuPushAppIdAndKey();
    void SetMeizuPushAppIdAndKey(const std::string& appId, const std::string& appKey);
    void EnableOtherPush(bool isEnable);
    void EnableDebug(bool isEnable);
    void ChangeHuaweiBadgeNum(int num);
    void ResetHuaweiBadgeNum();
    void RegisterReceiverCallback(const std::string& callbackType);

    // The Java side's messages.
    void CommonSucCallback(const std::string& param);
    void CommonFailCallback(const std::string& param);
    void OnReceiverCallback(const std::string& jsonStr);
    bool ReceiveMessage(const std::string& method, const std::string& arg) override;

    void OnDestroy() override;

    const engine::java::JavaObject& javaProxy() const { return m_JavaProxy; }
    std::size_t PendingCount() const { return m_callbackMap.size(); }
    bool IsPending(const std::string& idx) const { return m_callbackMap.count(idx) != 0; }

    // Back to a fresh process (tests).
    static void ResetStatics();

private:
    struct Pending {
        XGIOperateCallback callback;
        std::uint32_t id = 0;
        double registeredAt = 0;  // real seconds since start-up
        const char* method = "";
    };

    // The Java method with these arguments; false (logged) when there is no Java proxy or the call
    // threw. `secret`: the arguments carry a key, so a Java exception's message is not logged.
    bool InvokeArgs(const char* method, std::span<const engine::java::JavaArg> args, bool secret = false);
    template <class... A>
    bool Invoke(const char* method, const A&... args);
    // objectName and a new id, or two nulls without callbacks; the call; the pair dropped on failure.
    template <class... A>
    void InvokeWithCallback(const char* method, SuccessCallback s, FailCallback f, const A&... leading);
    std::string Register(SuccessCallback s, FailCallback f, const char* method);
    void DropExpired();
    void CommonCallback(const std::string& param, bool isSuc);
    void ReleaseJava();

    engine::java::JavaObject m_JavaProxy;
    std::map<std::string, Pending> m_callbackMap;
    std::shared_ptr<TPNSMessageReceiver> receiver_;

    static inline std::uint32_t _cbIdx = 0;  // last id given, for the whole process
    static inline std::shared_ptr<TPNSProxy> _instance;
};

}  // namespace kz9
