// The push records' field-name JSON: every field written in declaration order under its own name,
// read back to the same record; reading fills only what is named; bad text changes nothing.
#include <gtest/gtest.h>

#include <functional>
#include <limits>

#include "sdk/push/PushJson.h"

namespace kz9 {
namespace {

// Hides the record type behind two functions, so that records of different types fit in one array
// and one loop.
struct RoundTrip {
    std::string name, json;
    std::function<std::string()> write;
    std::function<bool(const std::string&)> readsBack;
};
// Both functions hold their own copy of the record, so they stay valid after this call returns.
// readsBack compares with the type's ==, so it checks the fields that == covers.
template <class T>
RoundTrip Case(std::string name, T record, std::string json) {
    return {std::move(name), std::move(json), [record] { return ToJson(record); },
            [record](const std::string& text) { return FromJson<T>(text) == record; }};
}

XGLocalMessage Local() {
    XGLocalMessage m;
    m.type = 2;
    m.title = "Reward";
    // The quotes, the line break and the tab must be escaped in the JSON, while the emoji is
    // written as it stands.
    m.content = "Chest \"ready\"\n\t😀";
    m.date = "20261224";
    m.hour = "09";
    m.min = "05";
    // The largest 64-bit value here and the smallest in msgId below show that both ends survive
    // the trip.
    m.builderId = std::numeric_limits<std::int64_t>::max();
    m.action_type = 1;
    m.activity = "kz9.game.GameActivity";
    m.url = "https://example.invalid/?a=1&b=2";
    m.intent = "";
    m.packageName = "kz9.game";
    m.packageDownloadUrl = "";
    m.style_id = -1;
    m.ring_raw = "ring";
    m.ring = 1;
    m.lights = 1;
    m.vibrate = 0;
    m.expirationTimeMs = 86400000;
    m.icon_res = "icon";
    m.icon_type = 3;
    m.small_icon = "small";
    m.nsModel = 4;
    m.msgId = std::numeric_limits<std::int64_t>::min();
    m.notificationId = std::numeric_limits<std::int32_t>::min();
    // This is 2^53 + 1; a reader that went through a double would give back 9007199254740992.
    m.busiMsgId = 9007199254740993;  // not exact as a double
    // JSON held in a text field stays text: it is written in quotes with its own quotes escaped,
    // not as a nested object.
    m.customContent = R"({"k":[1,2]})";
    return m;
}

TEST(PushJsonTest, EveryRecordRoundTripsWithItsFieldsInDeclarationOrder) {
    // The expected texts are compared character by character, so renaming or moving a field breaks
    // them, even a name with an odd spelling. -2147483647 - 1 gives the smallest 32-bit value
    // without the literal 2147483648, which does not fit a 32-bit int.
    const RoundTrip cases[] = {
        Case("AndroidMsg", AndroidMsg{"onRegisterResult", R"({"Code":0})"},
             R"({"Type":"onRegisterResult","Data":"{\"Code\":0}"})"),
        Case("AndroidMsg empty", AndroidMsg{}, R"({"Type":"","Data":""})"),
        Case("CommonCallbackParam", CommonCallbackParam{-2147483647 - 1, "min"}, R"({"Code":-2147483648,"Msg":"min"})"),
        Case("TextMessageParam", TextMessageParam{"标题", "内容", 7, "{}"},
             R"({"Title":"标题","Content":"内容","PushChannel":7,"CustomContent":"{}"})"),
        Case("XGPushShowedResult", XGPushShowedResult{"act", "T", "C", "", 123456789012345, 17, 2, 3},
             R"({"Activity":"act","Title":"T","Content":"C","CustomContent":"","MsgId":123456789012345,"NotifactionId":17,)"
             R"("NotificationActionType":2,"PushChannel":3})"),
        Case("XGPushClickedResult", XGPushClickedResult{"kz9.game.GameActivity", "T", "C", "x", -1, 5, 0, 1},
             R"({"ActivityName":"kz9.game.GameActivity","Title":"T","Content":"C","CustomContent":"x","ActionType":-1,)"
             R"("MsgId":5,"NotificationActionType":0,"PushChannel":1})"),
        Case("XGPushRegisterResult", XGPushRegisterResult{0, 1500000001, "hero", "dev", "other", 2, "tk", -32768, "token"},
             R"({"Code":0,"AccessId":1500000001,"Account":"hero","DeviceId":"dev","OtherPushToken":"other","PushChannel":2,)"
             R"("Ticket":"tk","TicketType":-32768,"Token":"token"})"),
        Case("XGLocalMessage", Local(),
             R"({"type":2,"title":"Reward","content":"Chest \"ready\"\n\t😀","date":"20261224","hour":"09","min":"05",)"
             R"("builderId":9223372036854775807,"action_type":1,"activity":"kz9.game.GameActivity",)"
             R"("url":"https://example.invalid/?a=1&b=2","intent":"","packageName":"kz9.game","packageDownloadUrl":"",)"
             R"("style_id":-1,"ring_raw":"ring","ring":1,"lights":1,"vibrate":0,"expirationTimeMs":86400000,"icon_res":"icon",)"
             R"("icon_type":3,"small_icon":"small","nsModel":4,"msgId":-9223372036854775808,"notificationId":-2147483648,)"
             R"("busiMsgId":9007199254740993,"customContent":"{\"k\":[1,2]}"})"),
    };
    for (const RoundTrip& c : cases) {
        const std::string text = c.write();
        EXPECT_EQ(text, c.json) << c.name;
        EXPECT_TRUE(c.readsBack(text)) << c.name;
    }
}

TEST(PushJsonTest, TextWithoutAValueIsWrittenEmptyAndReadsBackAsEmptyText) {
    // No value and empty text are written alike, so the difference is lost on reading: activity
    // goes from no value to "". Writing that record again still gives the same text, so the JSON
    // is stable after one pass.
    const XGLocalMessage fresh;
    EXPECT_FALSE(fresh.activity.has_value());
    const std::string text = ToJson(fresh);
    EXPECT_NE(text.find(R"("activity":"","url":"")"), std::string::npos) << text;
    const auto back = FromJson<XGLocalMessage>(text);
    EXPECT_EQ(back.activity, std::optional<std::string>(""));
    EXPECT_EQ(ToJson(back), text);
}

TEST(PushJsonTest, ReadingFillsTheNamedFieldsAndLeavesTheOthers) {
    // Each field that the text below does not fill must keep the value given here.
    XGPushRegisterResult r{5, 6, "acc", "dev", "", 1, "", 2, "tok"};
    // The keys need not follow declaration order. The unknown key is skipped along with its nested
    // content, null leaves DeviceId at "dev", and 7.0 counts as the integer 7 because it has no
    // fraction.
    FromJson(R"({"Token":"new","Code":-1,"Unknown":{"deep":[1]},"DeviceId":null,"AccessId":7.0})", r);
    EXPECT_EQ(r, (XGPushRegisterResult{-1, 7, "acc", "dev", "", 1, "", 2, "new"}));
    EXPECT_EQ(FromJson<CommonCallbackParam>("  {}  "), CommonCallbackParam{});
}

TEST(PushJsonTest, BadTextThrowsAndChangesNothing) {
    // In the rows for Code, Msg comes first with a good value, so a reader that stored fields as
    // it met them would already have changed Msg when Code failed. 2147483648 and -2147483649 lie
    // one step outside the 32-bit range.
    struct Case {
        const char* json;
        const char* error;
    } cases[] = {
        {"", "not JSON"},
        {"{\"Code\":1", "not JSON"},
        {"[1]", "not an object"},
        {"\"text\"", "not an object"},
        {R"({"Msg":"changed","Code":"1"})", "field Code: expected an integer, got a string"},
        {R"({"Msg":"changed","Code":true})", "field Code: expected an integer, got a boolean"},
        {R"({"Msg":"changed","Code":1.5})", "field Code: expected an integer, got a fraction"},
        {R"({"Msg":"changed","Code":2147483648})", "field Code: out of range for a 32-bit integer"},
        {R"({"Msg":"changed","Code":-2147483649})", "field Code: out of range for a 32-bit integer"},
        {R"({"Msg":"changed","Code":1e300})", "field Code: out of range"},
        {R"({"Msg":5})", "field Msg: expected a string, got a number"},
        {R"({"Msg":["a"]})", "field Msg: expected a string, got an array"},
    };
    for (const Case& c : cases) {
        // A new record for each row, so a change made by one bad text cannot hide in the next.
        CommonCallbackParam p{9, "kept"};
        try {
            FromJson(c.json, p);
            // Reached only if nothing was thrown. It records the failure and lets the loop go on
            // to the remaining rows.
            ADD_FAILURE() << c.json << ": no error";
        } catch (const PushJsonError& e) {
            EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos) << c.json << ": " << e.what();
        }
        EXPECT_EQ(p, (CommonCallbackParam{9, "kept"})) << c.json;
    }
    // The 16-bit and 64-bit fields check their own ranges.
    EXPECT_THROW(FromJson<XGPushRegisterResult>(R"({"TicketType":32768})"), PushJsonError);
    // 32767 is the largest 16-bit value and is accepted, while 32768 above is one too many.
    EXPECT_EQ(FromJson<XGPushRegisterResult>(R"({"TicketType":32767})").TicketType, 32767);
    EXPECT_THROW(FromJson<XGPushShowedResult>(R"({"MsgId":9223372036854775808})"), PushJsonError);
    // A number in exponent form is checked against the same limit: 9.3e18 is above the 64-bit
    // maximum of about 9.22e18.
    EXPECT_THROW(FromJson<XGPushShowedResult>(R"({"MsgId":9.3e18})"), PushJsonError);
}

}  // namespace
}  // namespace kz9
