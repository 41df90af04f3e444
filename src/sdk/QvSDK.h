#pragma once
// What the scripts call: invoke and isSupport, which set up the answer route (the persistent holder
// object) on first use.
#include <memory>
#include <string>

#include "sdk/QvSDKApi.h"
#include "sdk/QvSDKClient.h"

namespace kz9 {

class QvSDK : public QvSDKApi<QvSDKClient> {
public:
    static constexpr const char* VERSION_QVSDK = "3.1.7.5";
    // The full name of the client type, as the holder object's name carries it.
    static constexpr const char* CLIENT_TYPE_NAME = "QvSDK.QvSDKClient";
    static inline bool hasInit = false;

    static QvText invoke(const QvText& apiName, std::shared_ptr<QvParam> param, QvBack callback);
    static bool isSupport(const QvText& apiName);
    // "QvBackObj:QvSDK.QvSDKClient".
    static std::string HolderObjectName();
    // The holder and the answer route, once (needs a current Player).
    static void SetUpHolder();
    // Not set up, a new invoker on next use, observers cleared.
    static void ResetStatics();
};

}  // namespace kz9
