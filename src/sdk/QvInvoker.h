#pragma once
// Calls into the SDK by API name and routes its asynchronous answers back to the callback given with
// the call, by the callback id the request carries as "_id_". Main thread only.
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <unordered_map>

#include "engine/lua/Delegate.h"
#include "sdk/QvBack.h"
#include "sdk/QvClient.h"
#include "sdk/QvEntity.h"

namespace kz9 {

class QvParam;

struct InvokeItem {
    std::string ApiName;
    QvBack Callback;
};

class QvInvoker {
public:
    explicit QvInvoker(std::shared_ptr<QvClient> client);

    bool isSupport(const QvText& apiName);
    // Registers the callback (if any) under a new id written into param as "_id_", then sends
    // param's JSON. Null for an empty API name (nothing sent) and without a client.
    QvText invoke(const QvText& apiName, std::shared_ptr<QvParam> param, QvBack callback);
    bool setCallbackDefault(const QvText& callbackFuncName, const QvText& callbackObjectName);
    // One answer from the SDK. Empty text, text that is not an object, an answer without "_id_" or with
    // an unknown id are dropped; a malformed answer is logged and reported, and never throws.
    void onCallbackDefault(const QvText& jsonStr);
    void RemoveBack(const std::string& id);
    // Local time in ticks (100 ns since 0001-01-01), "_", a draw in [1000000, 1999999]; drawn again
    // while it names a live registration.
    std::string CreateCallbackId();

    std::size_t BackCount() const { return _backs.size(); }
    bool HasBack(const std::string& id) const { return _backs.count(id) != 0; }
    QvClient* client() const { return _client.get(); }

    // Observers, unset by default: at the start of every invoke, and before each delivered callback.
    static inline engine::Delegate<void(QvText apiName, std::shared_ptr<QvParam> param)> ObserveOnInvoke;
    static inline engine::Delegate<void(QvText apiName, int code, QvText msg, QvText dataStr)> ObserveOnCallback;

    // The clock ids are made from (tests fix it); local time in ticks.
    static std::int64_t NowTicks();

private:
    std::shared_ptr<QvClient> _client;
    std::unordered_map<std::string, InvokeItem> _backs;
    std::mt19937 _random;
};

}  // namespace kz9
