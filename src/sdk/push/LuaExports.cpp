// The push front, its receiver and its records as the scripts see them.
#include <utility>

#include "engine/lua/LuaExport.h"
#include "sdk/push/PushRecords.h"
#include "sdk/push/TPNSMessageReceiver.h"
#include "sdk/push/TPNSProxy.h"

namespace kz9 {
namespace {

// A record: made by calling its type table, the fields of its table read-write.
template <class T>
void Record(engine::LuaExports& x, const char* name) {
    // Fields() works from the record's own field table, so a member added there reaches the
    // scripts without a change here. The word `template` is required because the type of
    // x.Class<T>(name) depends on T.
    x.Class<T>(name).template Ctor<>().Fields();
}

using S = TPNSProxy::SuccessCallback;
using F = TPNSProxy::FailCallback;
using Tags = std::vector<std::string>;

}  // namespace

// The quoted names are what scripts write, so changing one breaks the scripts that use it even
// though the C++ still builds.
KZ9_LUA_EXPORTS(SdkPush) {
    // Each record type needs its own line; one without a line cannot be made by name from a
    // script.
    Record<AndroidMsg>(x, "AndroidMsg");
    Record<CommonCallbackParam>(x, "CommonCallbackParam");
    Record<TextMessageParam>(x, "TextMessageParam");
    Record<XGPushShowedResult>(x, "XGPushShowedResult");
    Record<XGPushClickedResult>(x, "XGPushClickedResult");
    Record<XGPushRegisterResult>(x, "XGPushRegisterResult");
    Record<XGLocalMessage>(x, "XGLocalMessage");

    // Kept in a variable because the handler properties are added to the same class by a separate
    // expression below.
    auto receiver = x.Class<TPNSMessageReceiver>("TPNSMessageReceiver");
    receiver.Ctor<>().Method("Trigger", &TPNSMessageReceiver::Trigger);
    // Adds one property for each handler slot at compile time. A run-time loop would not do, as
    // Get<I>, Set<I> and HandlerAt<I> need a constant index and the handler types may differ. With
    // three slots, the fold would make three Property calls, for I = 0, 1 and 2 in that order.
    // kHandlerNames must follow the order of the slots, or a script would set one handler under
    // the name of another.
    [&]<std::size_t... I>(std::index_sequence<I...>) {
        (receiver.Property(
             TPNSMessageReceiver::kHandlerNames[I], [](const TPNSMessageReceiver& r) { return r.Get<I>(); },
             [](TPNSMessageReceiver& r, TPNSMessageReceiver::HandlerAt<I> h) { r.Set<I>(std::move(h)); }),
         ...);
    }(std::make_index_sequence<TPNSMessageReceiver::kSlotCount>{});

    // No constructor is registered, so scripts reach the proxy through Instance, which has no
    // setter here, while Receiver can be read and replaced. Names that appear twice take different
    // arguments, and their lambdas spell out the C++ call, because a plain member pointer would be
    // ambiguous for an overload and cannot carry default arguments. Spellings such as
    // CancelNotifaction are part of what scripts call and must stay.
    x.Class<TPNSProxy>("TPNSProxy")
        .Base<engine::Component>()
        .StaticProperty("Instance", &TPNSProxy::Instance)
        .Property("Receiver", &TPNSProxy::Receiver, &TPNSProxy::set_Receiver)
        .Method("GetXGICallbackIdx", &TPNSProxy::GetXGICallbackIdx)
        .Method("RegisterPush", &TPNSProxy::RegisterPush)
        .Method("Unregister", &TPNSProxy::Unregister)
        .Method("BindAccount", &TPNSProxy::BindAccount)
        .Method("AppendAccount", &TPNSProxy::AppendAccount)
        .Method("DelAccount", &TPNSProxy::DelAccount)
        .Method("DelAllAccount", &TPNSProxy::DelAllAccount)
        .Method("SetTag", &TPNSProxy::SetTag)
        .Method("DeleteTag", &TPNSProxy::DeleteTag)
        .Method("SetTags", &TPNSProxy::SetTags)
        .Method("AddTags", &TPNSProxy::AddTags)
        .Method("DeleteTags", &TPNSProxy::DeleteTags)
        .Method("CleanTags", &TPNSProxy::CleanTags)
        .Method("GetToken", &TPNSProxy::GetToken)
        .Method("GetOtherPushToken", &TPNSProxy::GetOtherPushToken)
        .Method("CreateNotificationChannel", &TPNSProxy::CreateNotificationChannel)
        .Method("CancelNotifaction", &TPNSProxy::CancelNotifaction)
        .Method("CancelAllNotifaction", &TPNSProxy::CancelAllNotifaction)
        .Method("AddLocalNotification",
                [](TPNSProxy& p, int type, const std::string& title, const std::string& content, const std::string& date,
                   const std::string& hour, const std::string& minute, const std::string& activityName) {
                    // Date, hour and minute are passed on as text, unconverted. Six of the seven
                    // arguments are strings, so a wrong order here would still compile.
                    p.AddLocalNotification(type, title, content, date, hour, minute, activityName);
                })
        .Method("AddLocalNotification", [](TPNSProxy& p, const XGLocalMessage& msg) { p.AddLocalNotification(msg); })
        .Method("SetAccessId", &TPNSProxy::SetAccessId)
        .Method("SetAccessKey", &TPNSProxy::SetAccessKey)
        .Method("SetOppoPushAppKeyAndSecret", [](TPNSProxy& p) { p.SetOppoPushAppKeyAndSecret(); })
        .Method("SetOppoPushAppKeyAndSecret",
                [](TPNSProxy& p, const std::string& k, const std::string& s) { p.SetOppoPushAppKeyAndSecret(k, s); })
        .Method("SetMiPushAppIdAndKey", [](TPNSProxy& p) { p.SetMiPushAppIdAndKey(); })
        .Method("SetMiPushAppIdAndKey",
                [](TPNSProxy& p, const std::string& id, const std::string& k) { p.SetMiPushAppIdAndKey(id, k); })
        .Method("SetMeizuPushAppIdAndKey", [](TPNSProxy& p) { p.SetMeizuPushAppIdAndKey(); })
        .Method("SetMeizuPushAppIdAndKey",
                [](TPNSProxy& p, const std::string& id, const std::string& k) { p.SetMeizuPushAppIdAndKey(id, k); })
        .Method("EnableOtherPush", &TPNSProxy::EnableOtherPush)
        .Method("EnableDebug", &TPNSProxy::EnableDebug)
        .Method("ChangeHuaweiBadgeNum", &TPNSProxy::ChangeHuaweiBadgeNum)
        .Method("ResetHuaweiBadgeNum", &TPNSProxy::ResetHuaweiBadgeNum)
        .Method("RegisterReceiverCallback", &TPNSProxy::RegisterReceiverCallback)
        .Method("CommonSucCallback", &TPNSProxy::CommonSucCallback)
        .Method("CommonFailCallback", &TPNSProxy::CommonFailCallback)
        .Method("OnReceiverCallback", &TPNSProxy::OnReceiverCallback);
}

}  // namespace kz9
