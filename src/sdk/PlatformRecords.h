#pragma once
// The SDK's platform, device, user, login-verification, role and product records, and the game's
// login and role milestones reported to the SDK (FLog). Every field is text unless stated; a field
// without a value is left out of the JSON.
#include <memory>

#include "sdk/QvParam.h"

namespace kz9 {

class PlatformInfo : public QvParam {
public:
    KZ9_QV_RECORD(PlatformInfo);
    QvText qvgid, qvpid, qvpidraw, qvptag, qvptagraw, channelQv, channelWq;
};
KZ9_QV_FIELDS(PlatformInfo, QvParam, qvgid, qvpid, qvpidraw, qvptag, qvptagraw, channelQv, channelWq)

class DeviceInfo : public QvParam {
public:
    KZ9_QV_RECORD(DeviceInfo);
    QvText deviceId, deviceName, deviceType, appVersion, sdkVersion, osVersion, networkName, operatorName, packageName;
};
KZ9_QV_FIELDS(DeviceInfo, QvParam, deviceId, deviceName, deviceType, appVersion, sdkVersion, osVersion, networkName,
              operatorName, packageName)

class QvUser : public QvParam {
public:
    KZ9_QV_RECORD(QvUser);
    QvText uid, name;
    bool IsAvail() const { return uid && !uid->empty(); }
};
KZ9_QV_FIELDS(QvUser, QvParam, uid, name)

// The game server's login verification answer, handed back to the SDK unchanged ("setOauthData").
class OauthInfo : public QvParam {
public:
    KZ9_QV_RECORD(OauthInfo);
    std::int32_t code = 0;
    QvText msg;
    std::shared_ptr<QvUser> content;
    bool isOauthSucc() const { return code == 1 && content && content->IsAvail(); }
};
KZ9_QV_FIELDS(OauthInfo, QvParam, code, msg, content)

class QvRole : public QvParam {
public:
    KZ9_QV_RECORD(QvRole);
    QvText roleId, roleName, roleLevel, serverId, serverName;
};
KZ9_QV_FIELDS(QvRole, QvParam, roleId, roleName, roleLevel, serverId, serverName)

// A payment order ("pay"); numbers travel as text.
class ProductInfo : public QvParam {
public:
    KZ9_QV_RECORD(ProductInfo);
    QvText price, productId, productName, productDesc, productCount, rate, coinName, uid, serverId, roleId, roleName,
        roleLevel, callbackInfo;
};
KZ9_QV_FIELDS(ProductInfo, QvParam, price, productId, productName, productDesc, productCount, rate, coinName, uid,
              serverId, roleId, roleName, roleLevel, callbackInfo)

// The five milestone reports; no callback, the immediate answer ignored.
struct FLog {
    static void logLoginFinish(const QvText& uid);
    static void logSelectServer(const QvText& roleLevel, const QvText& userName, const QvText& serverId);
    static void logCreateRole(const QvText& roleId, const QvText& roleName, const QvText& serverId,
                              const QvText& serverName);
    static void logEnterGame(const QvText& roleId, const QvText& roleName, const QvText& roleLevel,
                             const QvText& serverId, const QvText& serverName);
    static void logRoleLevel(const QvText& roleLevel, const QvText& serverId);
};

struct SpecialApiUtil {
    // Whether the SDK's raw platform id is qvpid (exact); fetched once while the answer has one.
    static bool IsQvPidRaw(const QvText& qvpid);
    // 1 → 0, 0 → 0, -1 → 1, -2 → 2, anything else unchanged.
    static int GetRawSpecialCode(int code);
    static inline QvText _qvpidraw;
};

// Shortcuts into the SDK for the scripts.
struct PlatformUtil {
    static std::shared_ptr<PlatformInfo> GetPlatformInfo();
    static std::shared_ptr<DeviceInfo> GetDeviceInfo();
    static std::shared_ptr<QvParam> GetQvParam(const QvText& dataStr);
    static void SetParam(const std::shared_ptr<QvParam>& data, const QvText& key, const QvText& value);
    static std::vector<std::string> QvParseList(const QvText& jsonArrStr);
};

}  // namespace kz9
