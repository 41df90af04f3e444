#pragma once
// The persistent scene component that receives the SDK's answers ("OnCallbackQv" messages, from the
// Java side or the simulator) and hands them to the invoker on the main thread.
#include <memory>
#include <string>

#include "engine/core/Component.h"

namespace kz9 {

class QvCallbackHolder : public engine::Component {
public:
    static constexpr const char* RECEIVE_METHOD = "OnCallbackQv";

    std::string TypeName() const override { return "QvCallbackHolder"; }
    bool IsBehaviour() const override { return false; }
    bool ReceiveMessage(const std::string& method, const std::string& arg) override;
    void OnCallbackQv(const std::string& str);

    // The one holder, or null (also once its object was destroyed).
    static std::shared_ptr<QvCallbackHolder> Instance();
    static void SetInstance(std::shared_ptr<QvCallbackHolder> holder);

private:
    static inline std::weak_ptr<QvCallbackHolder> instance_;
};

}  // namespace kz9
