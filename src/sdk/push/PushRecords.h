/*
 * Plain value types, each paired with a table that binds a JSON member name to a member pointer. A
 * push event passes through two of them: TPNSMessageReceiver reads an AndroidMsg, picks the
 * handler slot from its type, then reads the inner text as that slot's record. XGLocalMessage goes
 * the other way, from AddLocalNotification through ToJson to Java. A member added to a struct but
 * not to its table is neither written nor read, although operator== still compares it. Integer
 * widths matter, since a number that does not fit its field refuses the whole record.
 */
#pragma once
// The records the push service and the scripts exchange, as JSON objects whose member names are the
// field names here, letter case included (the Java side reads and writes them by these names, so they
// stay as they are, "NotifactionId" too). Each type's fields are listed once, in its field table
// after it, in declaration order; the Lua export (.Fields()) and the JSON serializer (PushJson.h) both
// walk that table.
//
// Text fields the Java side may leave without a value are std::optional: nil for the scripts, written
// as "".
#include <cstdint>
#include <optional>
#include <string>

#include "engine/core/FieldTable.h"

namespace kz9 {

// The envelope of an event: its type name and the JSON text of its record.
struct AndroidMsg {
    // Matched whole and by case against TPNSMessageReceiver::EventType, such as "onTextMessage"; a
    // type that matches no slot reaches no handler.
    std::string Type;
    // A JSON string that itself holds JSON, so it is parsed a second time; an object nested here
    // directly is refused as not a string.
    std::string Data;
    bool operator==(const AndroidMsg&) const = default;
};
KZ9_FIELDS(AndroidMsg, void,
    Field("Type", &AndroidMsg::Type),
    Field("Data", &AndroidMsg::Data))

struct CommonCallbackParam {
    // One record serves five handler slots: delete account, set account, delete tag, set tag and
    // unregister.
    std::int32_t Code = 0;
    std::string Msg;
    bool operator==(const CommonCallbackParam&) const = default;
};
KZ9_FIELDS(CommonCallbackParam, void,
    Field("Code", &CommonCallbackParam::Code),
    Field("Msg", &CommonCallbackParam::Msg))

struct TextMessageParam {
    // A missing or null member leaves the empty string, so a handler cannot tell that apart from a
    // title sent as "".
    std::string Title;
    std::string Content;
    std::int32_t PushChannel = 0;
    std::string CustomContent;
    bool operator==(const TextMessageParam&) const = default;
};
KZ9_FIELDS(TextMessageParam, void,
    Field("Title", &TextMessageParam::Title),
    Field("Content", &TextMessageParam::Content),
    Field("PushChannel", &TextMessageParam::PushChannel),
    Field("CustomContent", &TextMessageParam::CustomContent))

struct XGPushShowedResult {
    std::string Activity;
    std::string Title;
    std::string Content;
    std::string CustomContent;
    // Integers in the text are read without passing through a double, so an id above 2^53 keeps
    // every digit.
    std::int64_t MsgId = 0;
    std::int32_t NotifactionId = 0;
    std::int32_t NotificationActionType = 0;
    std::int32_t PushChannel = 0;
    bool operator==(const XGPushShowedResult&) const = default;
};
// The order here sets the order of the written text; reading looks members up by name and does not
// depend on it.
KZ9_FIELDS(XGPushShowedResult, void,
    Field("Activity", &XGPushShowedResult::Activity),
    Field("Title", &XGPushShowedResult::Title),
    Field("Content", &XGPushShowedResult::Content),
    Field("CustomContent", &XGPushShowedResult::CustomContent),
    Field("MsgId", &XGPushShowedResult::MsgId),
    Field("NotifactionId", &XGPushShowedResult::NotifactionId),
    Field("NotificationActionType", &XGPushShowedResult::NotificationActionType),
    Field("PushChannel", &XGPushShowedResult::PushChannel))

struct XGPushClickedResult {
    // Named differently from XGPushShowedResult's Activity: a member called "Activity" is ignored
    // for this record.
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
KZ9_FIELDS(XGPushClickedResult, void,
    Field("ActivityName", &XGPushClickedResult::ActivityName),
    Field("Title", &XGPushClickedResult::Title),
    Field("Content", &XGPushClickedResult::Content),
    Field("CustomContent", &XGPushClickedResult::CustomContent),
    Field("ActionType", &XGPushClickedResult::ActionType),
    Field("MsgId", &XGPushClickedResult::MsgId),
    Field("NotificationActionType", &XGPushClickedResult::NotificationActionType),
    Field("PushChannel", &XGPushClickedResult::PushChannel))

struct XGPushRegisterResult {
    std::int32_t Code = 0;
    std::int64_t AccessId = 0;
    std::string Account;
    std::string DeviceId;
    std::string OtherPushToken;
    std::int32_t PushChannel = 0;
    std::string Ticket;
    // The narrowest field of these records: 40000 exceeds 32767, and that one value makes FromJson
    // throw, so the whole register event is dropped.
    std::int16_t TicketType = 0;
    std::string Token;
    bool operator==(const XGPushRegisterResult&) const = default;
};
KZ9_FIELDS(XGPushRegisterResult, void,
    Field("Code", &XGPushRegisterResult::Code),
    Field("AccessId", &XGPushRegisterResult::AccessId),
    Field("Account", &XGPushRegisterResult::Account),
    Field("DeviceId", &XGPushRegisterResult::DeviceId),
    Field("OtherPushToken", &XGPushRegisterResult::OtherPushToken),
    Field("PushChannel", &XGPushRegisterResult::PushChannel),
    Field("Ticket", &XGPushRegisterResult::Ticket),
    Field("TicketType", &XGPushRegisterResult::TicketType),
    Field("Token", &XGPushRegisterResult::Token))

// A local notification, sent to the Java side.
struct XGLocalMessage {
    // The short AddLocalNotification overload fills eight fields; the others go out with their
    // start values, as 0 or "".
    std::int32_t type = 0;
    std::string title;
    std::string content;
    // Date, hour and minute travel as text and are passed on unchecked, so a leading zero as in
    // "05" survives.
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
    // An optional without a value differs from one holding "", yet both are written alike, so a
    // record read back from its own JSON can compare unequal.
    bool operator==(const XGLocalMessage&) const = default;
};
KZ9_FIELDS(XGLocalMessage, void,
    Field("type", &XGLocalMessage::type),
    Field("title", &XGLocalMessage::title),
    Field("content", &XGLocalMessage::content),
    Field("date", &XGLocalMessage::date),
    Field("hour", &XGLocalMessage::hour),
    Field("min", &XGLocalMessage::min),
    Field("builderId", &XGLocalMessage::builderId),
    Field("action_type", &XGLocalMessage::action_type),
    Field("activity", &XGLocalMessage::activity),
    Field("url", &XGLocalMessage::url),
    Field("intent", &XGLocalMessage::intent),
    Field("packageName", &XGLocalMessage::packageName),
    Field("packageDownloadUrl", &XGLocalMessage::packageDownloadUrl),
    Field("style_id", &XGLocalMessage::style_id),
    Field("ring_raw", &XGLocalMessage::ring_raw),
    Field("ring", &XGLocalMessage::ring),
    Field("lights", &XGLocalMessage::lights),
    Field("vibrate", &XGLocalMessage::vibrate),
    Field("expirationTimeMs", &XGLocalMessage::expirationTimeMs),
    Field("icon_res", &XGLocalMessage::icon_res),
    Field("icon_type", &XGLocalMessage::icon_type),
    Field("small_icon", &XGLocalMessage::small_icon),
    Field("nsModel", &XGLocalMessage::nsModel),
    Field("msgId", &XGLocalMessage::msgId),
    Field("notificationId", &XGLocalMessage::notificationId),
    Field("busiMsgId", &XGLocalMessage::busiMsgId),
    Field("customContent", &XGLocalMessage::customContent))

}  // namespace kz9
