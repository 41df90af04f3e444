/*
 * Reports the game's milestones to the SDK, asks it for platform and device data, and builds share
 * items. A milestone packs its arguments into a QvParam or QvRole and goes out through Report,
 * while a query parses the SDK's immediate answer into a new record. Both paths use the same
 * QvSDKApi<QvSDKClient>::invoke. The only state kept between calls is the raw platform id, filled
 * on demand by IsQvPidRaw and dropped by the static reset at the end.
 */
#include "sdk/PlatformRecords.h"

#include "sdk/QvRecordImpl.h"
#include "sdk/QvSDK.h"
#include "sdk/ShareRecords.h"
#include "engine/core/StaticState.h"

namespace kz9 {

// Each record declared with KZ9_QV_RECORD needs its matching line here. QvResult has its own in
// QvEntity.cpp.
KZ9_QV_RECORD_IMPL(PlatformInfo)
KZ9_QV_RECORD_IMPL(DeviceInfo)
KZ9_QV_RECORD_IMPL(QvUser)
KZ9_QV_RECORD_IMPL(OauthInfo)
KZ9_QV_RECORD_IMPL(QvRole)
KZ9_QV_RECORD_IMPL(ProductInfo)
KZ9_QV_RECORD_IMPL(ShareItem)
KZ9_QV_RECORD_IMPL(ShareData)
KZ9_QV_RECORD_IMPL(TencentLocationPOI)
KZ9_QV_RECORD_IMPL(TencentLocationData)

namespace {
void Report(const char* api, std::shared_ptr<QvParam> p) {
    QvSDKApi<QvSDKClient>::invoke(std::string(api), std::move(p));
}
}  // namespace

// ---- FLog ----

void FLog::logLoginFinish(const QvText& uid) {
    auto p = std::make_shared<QvParam>();
    p->put("uid", uid);
    Report("logLoginFinish", p);
}

void FLog::logSelectServer(const QvText& roleLevel, const QvText& userName, const QvText& serverId) {
    auto p = std::make_shared<QvParam>();
    p->put("roleLevel", roleLevel);
    // The key sent is "name", unlike the parameter's name.
    p->put("name", userName);
    p->put("serverId", serverId);
    Report("logSelectServer", p);
}

void FLog::logCreateRole(const QvText& roleId, const QvText& roleName, const QvText& serverId,
                         const QvText& serverName) {
    auto r = std::make_shared<QvRole>();
    r->roleId = roleId;
    r->roleName = roleName;
    // The caller passes no level for a new role. Setting "0" keeps roleLevel in the JSON, where an
    // unset field would be left out.
    r->roleLevel = "0";
    r->serverId = serverId;
    r->serverName = serverName;
    Report("logCreateRole", r);
}

void FLog::logEnterGame(const QvText& roleId, const QvText& roleName, const QvText& roleLevel, const QvText& serverId,
                        const QvText& serverName) {
    auto r = std::make_shared<QvRole>();
    r->roleId = roleId;
    r->roleName = roleName;
    r->roleLevel = roleLevel;
    r->serverId = serverId;
    r->serverName = serverName;
    Report("logEnterGame", r);
}

void FLog::logRoleLevel(const QvText& roleLevel, const QvText& serverId) {
    auto p = std::make_shared<QvParam>();
    p->put("roleLevel", roleLevel);
    p->put("serverId", serverId);
    Report("logRoleLevel", p);
}

// ---- SpecialApiUtil ----

bool SpecialApiUtil::IsQvPidRaw(const QvText& qvpid) {
    // An empty id counts as not fetched, so the SDK is asked again on each call until it gives
    // one.
    if (!_qvpidraw || _qvpidraw->empty()) {
        PlatformInfo info(QvSDKApi<QvSDKClient>::invoke(std::string("getPlatformInfo")));
        _qvpidraw = info.qvpidraw;
    }
    // Both sides are optional texts: null equals null, but null does not equal an empty text.
    return _qvpidraw == qvpid;
}

int SpecialApiUtil::GetRawSpecialCode(int code) {
    // The mapping cannot be undone: -2 and 2 both give 2, and QvCode::SUCC (1) gives 0 just as 0
    // does.
    switch (code) {
        case 1:
            return 0;
        case 0:
            return 0;
        case -1:
            return 1;
        case -2:
            return 2;
        default:
            return code;
    }
}

// ---- PlatformUtil ----

std::shared_ptr<PlatformInfo> PlatformUtil::GetPlatformInfo() {
    // Goes to the SDK each time and neither reads nor fills the id cached by IsQvPidRaw.
    return std::make_shared<PlatformInfo>(QvSDKApi<QvSDKClient>::invoke(std::string("getPlatformInfo")));
}

std::shared_ptr<DeviceInfo> PlatformUtil::GetDeviceInfo() {
    return std::make_shared<DeviceInfo>(QvSDKApi<QvSDKClient>::invoke(std::string("getDeviceInfo")));
}

std::shared_ptr<QvParam> PlatformUtil::GetQvParam(const QvText& dataStr) { return std::make_shared<QvParam>(dataStr); }

void PlatformUtil::SetParam(const std::shared_ptr<QvParam>& data, const QvText& key, const QvText& value) {
    // A null key is ignored as well, by put itself.
    if (data) data->put(key, value);
}

std::vector<std::string> PlatformUtil::QvParseList(const QvText& jsonArrStr) {
    return QvParam::parseList<std::string>(jsonArrStr);
}

// ---- ShareFactory ----

std::shared_ptr<ShareItem> ShareFactory::createText(const QvText& text) {
    auto s = std::make_shared<ShareItem>();
    s->shareType = ShareType::text;
    // The text travels in desc, not title, as it does in createImageWithText.
    s->desc = text;
    return s;
}

std::shared_ptr<ShareItem> ShareFactory::createLink(const QvText& title, const QvText& desc, const QvText& link,
                                                    const QvText& thumbPath) {
    auto s = std::make_shared<ShareItem>();
    s->shareType = ShareType::link;
    s->title = title;
    s->desc = desc;
    s->link = link;
    s->thumbPath = thumbPath;
    return s;
}

std::shared_ptr<ShareItem> ShareFactory::createImage(const QvText& imagePath) {
    auto s = std::make_shared<ShareItem>();
    s->shareType = ShareType::image;
    s->imagePath = imagePath;
    return s;
}

std::shared_ptr<ShareItem> ShareFactory::createImageWithText(const QvText& imagePath, const QvText& text) {
    auto s = std::make_shared<ShareItem>();
    s->shareType = ShareType::image_with_text;
    s->imagePath = imagePath;
    s->desc = text;
    return s;
}

// Without this the id from before a reset would still answer IsQvPidRaw afterwards.
KZ9_STATIC_RESET(SpecialApiUtil) { SpecialApiUtil::_qvpidraw.reset(); }

}  // namespace kz9
