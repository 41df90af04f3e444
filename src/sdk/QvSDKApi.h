#pragma once
// The typed front over one invoker per client type, built on a new T on first use. The host's own
// calls go through here and so never set up the answer route (QvSDK does, on the scripts' first call).
#include <memory>

#include "sdk/QvInvoker.h"
#include "sdk/QvParam.h"

namespace kz9 {

template <class T>
class QvSDKApi {
public:
    static QvInvoker& invoker() {
        if (!_invoker) _invoker = std::make_unique<QvInvoker>(std::make_shared<T>());
        return *_invoker;
    }
    static bool isSupport(const QvText& apiName) { return invoker().isSupport(apiName); }
    static QvText invoke(const QvText& apiName) { return invoker().invoke(apiName, nullptr, nullptr); }
    static QvText invoke(const QvText& apiName, std::shared_ptr<QvParam> param) {
        return invoker().invoke(apiName, std::move(param), nullptr);
    }
    static QvText invoke(const QvText& apiName, QvBack callback) {
        return invoker().invoke(apiName, nullptr, std::move(callback));
    }
    static QvText invoke(const QvText& apiName, std::shared_ptr<QvParam> param, QvBack callback) {
        return invoker().invoke(apiName, std::move(param), std::move(callback));
    }
    // callbackFunc: the name of the holder's receiving method.
    static bool setCallbackDefault(const QvText& callbackFunc, const QvText& callbackObjectName) {
        return invoker().setCallbackDefault(callbackFunc, callbackObjectName);
    }
    static void onCallbackDefault(const QvText& jsonStr) { invoker().onCallbackDefault(jsonStr); }

    // A new invoker (and client) on next use (tests, a new run).
    static void ResetInvoker() { _invoker.reset(); }

private:
    static inline std::unique_ptr<QvInvoker> _invoker;
};

}  // namespace kz9
