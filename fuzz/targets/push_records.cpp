// The push service's texts from the Java side: an event (AndroidMsg with its record as JSON text)
// handed to a receiver with every handler set, each record type read from the same text, and the
// failure text of an answer. A record read must write and read back to itself; a refused read
// leaves the record as it was.
#include <memory>
#include <string>

#include "FuzzTarget.h"
#include "sdk/push/PushJson.h"
#include "sdk/push/TPNSMessageReceiver.h"
#include "sdk/push/XGIOperateCallback.h"

namespace {
using namespace kz9;

template <class T>
void RoundTrip(const std::string& text, const char* type) {
    T record{};
    const T before = record;
    try {
        FromJson(text, record);
    } catch (const PushJsonError&) {
        if (!(record == before)) fuzz::Fail(std::string(type) + ": a refused read changed the record");
        return;
    }
    const std::string written = ToJson(record);
    T again{};
    try {
        FromJson(written, again);
    } catch (const PushJsonError& e) {
        fuzz::Fail(std::string(type) + ": its own text is refused: " + e.what());
    }
    // Text without a value reads back as empty text: compare what is written.
    if (ToJson(again) != written) fuzz::Fail(std::string(type) + ": does not read back to itself");
}

// Handlers set directly in the slots would ask the Java side first; this receiver's slots are set
// once, with no proxy to ask (that failure is logged and the handler kept).
TPNSMessageReceiver& Receiver() {
    static TPNSMessageReceiver* r = [] {
        auto* rec = new TPNSMessageReceiver();
        rec->Set<TPNSMessageReceiver::kOnRegisterResult>([](std::shared_ptr<XGPushRegisterResult> e) {
            if (!e) fuzz::Fail("a null record reached a handler");
        });
        rec->Set<TPNSMessageReceiver::kOnTextMessage>([](std::shared_ptr<TextMessageParam> e) {
            if (!e) fuzz::Fail("a null record reached a handler");
        });
        rec->Set<TPNSMessageReceiver::kOnNotificationShowedResult>([](std::shared_ptr<XGPushShowedResult>) {});
        rec->Set<TPNSMessageReceiver::kOnNotificationClickedResult>([](std::shared_ptr<XGPushClickedResult>) {});
        rec->Set<TPNSMessageReceiver::kOnSetTagResult>([](std::shared_ptr<CommonCallbackParam>) {});
        return rec;
    }();
    return *r;
}

}  // namespace

KZ9_FUZZ_TARGET(push_records) {
    const std::string text(fuzz::Text(data, size));
    Receiver().Trigger(text);
    RoundTrip<AndroidMsg>(text, "AndroidMsg");
    RoundTrip<CommonCallbackParam>(text, "CommonCallbackParam");
    RoundTrip<TextMessageParam>(text, "TextMessageParam");
    RoundTrip<XGPushShowedResult>(text, "XGPushShowedResult");
    RoundTrip<XGPushClickedResult>(text, "XGPushClickedResult");
    RoundTrip<XGPushRegisterResult>(text, "XGPushRegisterResult");
    RoundTrip<XGLocalMessage>(text, "XGLocalMessage");
    // A failure text reads as code and the rest after the first "#", or as -1 with the whole text.
    const FailureText f = ReadFailureText(text);
    const auto hash = text.find('#');
    const bool split = hash != std::string::npos && f.msg == text.substr(hash + 1);
    if (!split && !(f.code == -1 && f.msg == text))
        fuzz::Fail("failure text: the message is neither the rest after the code nor the whole text");
}
