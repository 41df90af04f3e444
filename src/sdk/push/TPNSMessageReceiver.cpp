#include "sdk/push/TPNSMessageReceiver.h"

#include <cctype>
#include <utility>

#include "sdk/push/PushJson.h"
#include "sdk/push/TPNSProxy.h"
#include "base/Log.h"

namespace kz9 {

std::string TPNSMessageReceiver::EventType(std::size_t slot) {
    std::string s = kHandlerNames.at(slot);
    s[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(s[0])));
    return s;
}

void TPNSMessageReceiver::RegisterOnJavaSide(std::size_t slot) {
    try {
        TPNSProxy::Instance()->RegisterReceiverCallback(EventType(slot));
    } catch (const std::exception& e) {
        // No scene to put the proxy in: the handler is kept, the Java side does not forward yet.
        Log::Error("TPNSMessageReceiver." + std::string(kHandlerNames[slot]) + ": " + e.what());
    }
}

namespace {

// The handler is a copy: it may replace itself while it runs.
template <class R>
void Deliver(std::function<void(std::shared_ptr<R>)> handler, const std::string& type, const std::string& data) {
    std::shared_ptr<R> record;
    try {
        record = std::make_shared<R>(FromJson<R>(data));
    } catch (const PushJsonError& e) {
        // The record's text is not logged: it can hold the device's token.
        Log::Error("TPNSMessageReceiver: event " + type + " dropped: " + e.what());
        return;
    }
    handler(std::move(record));
}

}  // namespace

void TPNSMessageReceiver::Trigger(const std::string& jsonStr) {
    AndroidMsg msg;
    try {
        FromJson(jsonStr, msg);
    } catch (const PushJsonError& e) {
        Log::Error(std::string("TPNSMessageReceiver: event dropped: ") + e.what());
        return;
    }
    [&]<std::size_t... I>(std::index_sequence<I...>) {
        auto one = [&](const auto& handler, std::size_t slot) {
            if (handler && msg.Type == EventType(slot)) Deliver(handler, msg.Type, msg.Data);
        };
        (one(std::get<I>(slots_), I), ...);
    }(std::make_index_sequence<kSlotCount>{});
}

}  // namespace kz9
