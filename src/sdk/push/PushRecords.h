#pragma once
// The records the push service and the scripts exchange, as JSON objects whose member names are the
// field names here, letter case included (the Java side reads and writes them by these names, so they
// stay as they are, "NotifactionId" too). Each type's field list is written once, in the table after
// it, in declaration order; the Lua export and the JSON serializer both walk that table.
//
// Text fields the Java side may leave without a value are std::optional: nil for the scripts, written
// as "".
#include <boost/describe.hpp>

#include <cstdint>
#include <optional>
#include <string>

namespace kz9 {

// The envelope of an event: its type name and the JSON text of its record.
struct AndroidMsg {
    std::string Type;
    std::string Data;
    bool operator==(const AndroidMsg&) const = default;
};
BOOST_DESCRIBE_STRUCT(AndroidMsg, (), (Type, Data))

struct CommonCallbackParam {
    std::int32_t Code = 0;
    std::string Msg;
    bool operator==(const CommonCallbackParam&) const = default;
};
BOOST_DESCRIBE_STRUCT(CommonCallbackParam, (), (Code, Msg))

struct TextMessageParam {
    std::string Title;
    std::string Content;
    std::int32_t PushChannel = 0;
    std::string CustomContent;
    bool operator==(const TextMessageParam&) const = default;
};
BOOST_DESCRIBE_STRUCT(TextMessageParam, (), (Title, Content, PushChannel, CustomContent))

struct XGPushShowedResult {
    std::string Activity;
    std::string Title;
    std::string Content;
    std::string CustomContent;
    std::int64_t MsgId = 0;
    std::int32_t NotifactionId = 0;
    std::int32_t NotificationActionType = 0;
    std::int32_t PushChannel = 0;
    bool operator==(const XGPushShowedResult&) const = default;
};
BOOST_DESCRIBE_STRUCT(XGPushShowedResult, (),
                      (Activity, Title, Content, CustomContent, MsgId, NotifactionId, NotificationActionType,
                       PushChannel))

struct XGPushClickedResult {
    std::string ActivityName;
    std::string Title;
    std::string Content;
    std::string CustomContent;
    std::int64_t ActionType = 0;
    std::int64_t MsgId = 0;
    std::int32_t NotificationActionType = 0;
    std::int32_t PushChannel = 0;
    bool operator==(const XGPushClickedResult&) const = default;
};
BOOST_DESCRIBE_STRUCT(XGPushClickedResult, (),
                      (ActivityName, Title, Content, CustomContent, ActionType, MsgId, NotificationActionType,
                       PushChannel))

struct XGPushRegisterResult {
    std::int32_t Code = 0;
    std::int64_t AccessId = 0;
    std::string Account;
    std::string DeviceId;
    std::string OtherPushToken;
    std::int32_t PushChannel = 0;
    std::string Ticket;
    std::int16_t TicketType = 0;
    std::string Token;
    bool operator==(const XGPushRegisterResult&) const = default;
};
BOOST_DESCRIBE_STRUCT(XGPushRegisterResult, (),
                      (Code, AccessId, Account, DeviceId, OtherPushToken, PushChannel, Ticket, TicketType, Token))

// A local notification, sent to the Java side.
struct XGLocalMessage {
    std::int32_t type = 0;
    std::string title;
    std::string content;
    std::string date;
    std::string hour;
    std::string min;
    std::int64_t builderId = 0;
    std::int32_t action_type = 0;
    std::optional<std::string> activity;
    std::optional<std::string> url;
    std::optional<std::string> intent;
    std::optional<std::string> packageName;
    std::optional<std::string> packageDownloadUrl;
    std::int32_t style_id = 0;
    std::optional<std::string> ring_raw;
    std::int32_t ring = 0;
    std::int32_t lights = 0;
    std::int32_t vibrate = 0;
    std::int64_t expirationTimeMs = 0;
    std::optional<std::string> icon_res;
    std::int32_t icon_type = 0;
    std::optional<std::string> small_icon;
    std::int32_t nsModel = 0;
    std::int64_t msgId = 0;
    std::int32_t notificationId = 0;
    std::int64_t busiMsgId = 0;
    std::optional<std::string> customContent;
    bool operator==(const XGLocalMessage&) const = default;
};
BOOST_DESCRIBE_STRUCT(XGLocalMessage, (),
                      (type, title, content, date, hour, min, builderId, action_type, activity, url, intent,
                       packageName, packageDownloadUrl, style_id, ring_raw, ring, lights, vibrate, expirationTimeMs,
                       icon_res, icon_type, small_icon, nsModel, msgId, notificationId, busiMsgId, customContent))

// Calls fn(name, member pointer) for each field of a record, in declaration order.
template <class T, class F>
void ForEachRecordField(F&& fn) {
    boost::mp11::mp_for_each<boost::describe::describe_members<T, boost::describe::mod_public>>(
        [&](auto D) { fn(D.name, D.pointer); });
}

}  // namespace kz9
