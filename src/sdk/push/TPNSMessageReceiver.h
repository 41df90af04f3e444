#pragma once
// The push service's events, as the Java side forwards them ("OnReceiverCallback" with an AndroidMsg),
// handed to the handlers the scripts set. The first time a slot is set, the Java side is asked to
// forward that event type; replacing a handler does not ask again.
#include <array>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <tuple>

#include "sdk/push/PushRecords.h"

namespace kz9 {

class TPNSMessageReceiver {
public:
    template <class R>
    using Handler = std::function<void(std::shared_ptr<R>)>;

    // The slots, in this order; an event's type is its handler's name with a small first letter
    // ("OnRegisterResult" handles "onRegisterResult").
    enum Slot : std::size_t {
        kOnDeleteAccountResult,
        kOnSetAccountResult,
        kOnDeleteTagResult,
        kOnSetTagResult,
        kOnUnregisterResult,
        kOnTextMessage,
        kOnNotificationShowedResult,
        kOnNotificationClickedResult,
        kOnRegisterResult,
        kSlotCount
    };
    static constexpr std::array<const char*, kSlotCount> kHandlerNames = {
        "OnDeleteAccountResult", "OnSetAccountResult", "OnDeleteTagResult",
        "OnSetTagResult", "OnUnregisterResult", "OnTextMessage",
        "OnNotificationShowedResult", "OnNotificationClickedResult", "OnRegisterResult"};
    using Slots = std::tuple<Handler<CommonCallbackParam>, Handler<CommonCallbackParam>, Handler<CommonCallbackParam>,
                             Handler<CommonCallbackParam>, Handler<CommonCallbackParam>, Handler<TextMessageParam>,
                             Handler<XGPushShowedResult>, Handler<XGPushClickedResult>, Handler<XGPushRegisterResult>>;
    template <std::size_t I>
    using HandlerAt = std::tuple_element_t<I, Slots>;

    // "onRegisterResult" for kOnRegisterResult.
    static std::string EventType(std::size_t slot);

    template <std::size_t I>
    const HandlerAt<I>& Get() const {
        return std::get<I>(slots_);
    }
    // Setting an empty slot first asks the Java side to forward the event (TPNSProxy's
    // RegisterReceiverCallback); clearing a slot only clears it here.
    template <std::size_t I>
    void Set(HandlerAt<I> handler) {
        if (handler && !std::get<I>(slots_)) RegisterOnJavaSide(I);
        std::get<I>(slots_) = std::move(handler);
    }

    // One event from the Java side: the JSON text of an AndroidMsg. An event whose type has no
    // handler is dropped; unreadable text is logged and dropped. A handler's script error propagates.
    void Trigger(const std::string& jsonStr);

private:
    static void RegisterOnJavaSide(std::size_t slot);
    Slots slots_;
};

}  // namespace kz9
