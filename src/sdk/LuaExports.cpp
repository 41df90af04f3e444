// The SDK bridge as the scripts see it: everything under QvSDK.* (the front, the records, the
// utilities), and PlatformUtil beside the other device utilities.
#include "engine/lua/LuaExport.h"
#include "sdk/PlatformRecords.h"
#include "sdk/QvCallbackHolder.h"
#include "sdk/QvCode.h"
#include "sdk/QvSDK.h"
#include "sdk/QvUtil.h"
#include "sdk/ShareRecords.h"

namespace kz9 {
namespace {

// getObj for scripts: the nested record under the key, or nil (scalars and lists read with get).
std::shared_ptr<QvParam> RecordUnder(const QvEntity& e, const std::string& key) {
    // Only the open map that putObj fills is searched, so a declared field such as OauthInfo's
    // content is not found here even when it is set.
    const QvObject* v = e.getObj(key);
    // get_if yields null when the entry holds another kind, so a key that holds a bool, number,
    // text or list reads as nil instead of raising an error.
    auto* r = v ? std::get_if<std::shared_ptr<QvEntity>>(v) : nullptr;
    // The returned pointer shares ownership with the entry, so a script's change to the nested
    // record shows in the parent too. An entry that is a plain QvEntity and not a QvParam fails
    // the cast and comes back as nil.
    return r ? std::dynamic_pointer_cast<QvParam>(*r) : nullptr;
}

// Exports one record type with the same shape each time: QvParam as its base, an empty factory and
// one taking JSON text. R therefore needs a default constructor and one from QvText. The function
// returns nothing, so extra methods are added by opening the class again afterwards.
template <class R>
void Record(engine::LuaExports& x, const char* name) {
    x.Class<R>(std::string("QvSDK.") + name)
        .template Base<QvParam>()
        .Factory([] { return std::make_shared<R>(); })
        .Factory([](QvText json) { return std::make_shared<R>(json); })
        .Fields();
}
}  // namespace

// The quoted names are what scripts call, so renaming one breaks scripts even though the C++ still
// builds. Classes that share an inheritance chain are listed base first: QvEntity, QvParam,
// QvResult, then the records.
KZ9_LUA_EXPORTS(Sdk) {
    x.Class<QvCode>("QvSDK.QvCode")
        .Constant("SUCC", QvCode::SUCC)
        .Constant("FAIL", QvCode::FAIL)
        .Constant("CANCEL", QvCode::CANCEL)
        .StaticMethod("isSucc", &QvCode::isSucc)
        .StaticMethod("isFail", &QvCode::isFail)
        .StaticMethod("isCancel", &QvCode::isCancel)
        .StaticMethod("getTag", &QvCode::getTag);

    // No factory is given here, so scripts create a QvParam or one of its descendants and reach
    // these methods by inheritance. A nil key makes put and putObj do nothing. The typed lambdas
    // are needed because get and putObj are overloaded or templated in C++, and a bare member
    // pointer could not choose between them.
    x.Class<QvEntity>("QvSDK.QvEntity")
        .Method("put", [](QvEntity& e, QvText key, QvText val) { e.put(key, std::move(val)); })
        // get(key) → text or nil; get(key, default) → typed by the default's kind
        .Method("get", [](const QvEntity& e, std::string key) { return e.get(key); })
        .Method("get", [](const QvEntity& e, std::string key, bool d) { return e.get<bool>(key, d); })
        .Method("get", [](const QvEntity& e, std::string key, std::int64_t d) { return e.get<std::int64_t>(key, d); })
        .Method("get", [](const QvEntity& e, std::string key, double d) { return e.get<double>(key, d); })
        .Method("get", [](const QvEntity& e, std::string key, std::string d) { return e.get<std::string>(key, d); })
        // putObj refuses a key already present (ignoring case) with an error
        .Method("putObj", [](QvEntity& e, QvText key, std::shared_ptr<QvEntity> v) { e.putObj(key, std::move(v)); })
        .Method("putObj", [](QvEntity& e, QvText key, std::string v) { e.putObj(key, std::move(v)); })
        .Method("putObj", [](QvEntity& e, QvText key, bool v) { e.putObj(key, v); })
        .Method("putObj", [](QvEntity& e, QvText key, std::int64_t v) { e.putObj(key, v); })
        .Method("putObj", [](QvEntity& e, QvText key, double v) { e.putObj(key, v); })
        .Method("getObj", &RecordUnder)
        .Method("fromJson", [](QvEntity& e, QvText json) { return e.fromJson(json); })
        .Method("toJson", [](const QvEntity& e) { return e.toJson(); })
        .Method("ToString", [](const QvEntity& e) { return e.ToString(); })
        .Meta("__tostring", [](const QvEntity& e) { return e.ToString(); })
        .StaticMethod("listToString", [](std::vector<std::string> list) { return QvEntity::listToString(list); });

    // parseList is a template in C++. Scripts get only the text instantiation, so a list of
    // records has to be read some other way.
    x.Class<QvParam>("QvSDK.QvParam")
        .Base<QvEntity>()
        .Factory([] { return std::make_shared<QvParam>(); })
        .Factory([](QvText json) { return std::make_shared<QvParam>(json); })
        .Constant("KEY_ID", std::string(QvParam::KEY_ID))
        .Constant("KEY_API", std::string(QvParam::KEY_API))
        .Constant("KEY_KEEP", std::string(QvParam::KEY_KEEP))
        .Constant("KEY_RESULT", std::string(QvParam::KEY_RESULT))
        .Method("putResult", [](QvParam& p, QvText r) { p.putResult(r); })
        .Method("getReslut", [](const QvParam& p) { return p.getReslut(); })
        .StaticMethod("parseList", [](QvText json) { return QvParam::parseList<std::string>(json); });

    x.Class<QvResult>("QvSDK.QvResult")
        .Base<QvParam>()
        .Factory([] { return std::make_shared<QvResult>(); })
        .Factory([](QvText json) { return std::make_shared<QvResult>(json); })
        .Fields();

    using Api = QvSDKApi<QvSDKClient>;
    // The shorter invoke overloads pass null for the missing record and callback, so all three end
    // in the same C++ call. VERSION_QVSDK is copied into a string when the class is registered,
    // while hasInit is bound by address and so follows the live variable.
    x.Class<QvSDK>("QvSDK.QvSDK")
        .Constant("VERSION_QVSDK", std::string(QvSDK::VERSION_QVSDK))
        .StaticField("hasInit", &QvSDK::hasInit)
        .StaticMethod("invoke", [](QvText api) { return QvSDK::invoke(api, nullptr, nullptr); })
        .StaticMethod("invoke",
                      [](QvText api, std::shared_ptr<QvParam> p) { return QvSDK::invoke(api, std::move(p), nullptr); })
        .StaticMethod("invoke", [](QvText api, std::shared_ptr<QvParam> p,
                                   QvBack back) { return QvSDK::invoke(api, std::move(p), std::move(back)); })
        .StaticMethod("isSupport", [](QvText api) { return QvSDK::isSupport(api); })
        .StaticMethod("setCallbackDefault", [](QvText f, QvText o) { return Api::setCallbackDefault(f, o); })
        .StaticMethod("onCallbackDefault", [](QvText json) { Api::onCallbackDefault(json); });

    // Both are bound by address, so scripts and C++ work on the same static variables.
    x.Class<QvInvoker>("QvSDK.QvInvoker")
        .StaticField("ObserveOnInvoke", &QvInvoker::ObserveOnInvoke)
        .StaticField("ObserveOnCallback", &QvInvoker::ObserveOnCallback);

    // Instance runs its getter on each read, because the holder is kept weakly and can go away
    // with its scene object. Scripts should read it afresh and expect nil, not keep an old value.
    // There is no factory here: scripts use the existing holder.
    x.Class<QvCallbackHolder>("QvSDK.QvCallbackHolder")
        .Base<engine::Component>()
        .StaticProperty("Instance", [] { return QvCallbackHolder::Instance(); })
        .Method("OnCallbackQv", &QvCallbackHolder::OnCallbackQv);

    x.Class<QvUtil>("QvSDK.QvUtil")
        .StaticMethod("Toast", [](QvText msg) { QvUtil::Toast(msg); })
        .StaticMethod("Log", &QvUtil::Log)
        .StaticMethod("LogError", &QvUtil::LogError);

    // SendLog has one lambda for each argument count, since a function pointer carries no default
    // arguments and cannot select an overload by itself. A call with two arguments matches neither
    // form.
    x.Class<TLog>("QvSDK.TLog")
        .StaticMethod("SendLog", [](int code) { TLog::SendLog(code); })
        .StaticMethod("SendLog",
                      [](int code, QvText value, QvBack back) { TLog::SendLog(code, value, std::move(back)); })
        .StaticMethod("SetDebug", &TLog::SetDebug);

    Record<PlatformInfo>(x, "PlatformInfo");
    Record<DeviceInfo>(x, "DeviceInfo");
    Record<QvUser>(x, "QvUser");
    // Opens the class that Record has just registered, under the same name, to add a method.
    // IsAvail looks at uid alone: a user with a name but an empty uid is not available.
    x.Class<QvUser>("QvSDK.QvUser").Method("IsAvail", &QvUser::IsAvail);
    Record<OauthInfo>(x, "OauthInfo");
    // Success needs more than the code: with code 1 but no content record, or content whose uid is
    // empty, isOauthSucc is still false.
    x.Class<OauthInfo>("QvSDK.OauthInfo").Method("isOauthSucc", &OauthInfo::isOauthSucc);
    Record<QvRole>(x, "QvRole");
    Record<ProductInfo>(x, "ProductInfo");
    Record<ShareItem>(x, "ShareItem");
    Record<ShareData>(x, "ShareData");
    Record<TencentLocationPOI>(x, "TencentLocationPOI");
    Record<TencentLocationData>(x, "TencentLocationData");

    // All arguments are text, so swapped ones go unnoticed. Mind that logSelectServer and
    // logRoleLevel start with the role level, while logCreateRole and logEnterGame start with the
    // role id.
    x.Class<FLog>("QvSDK.FLog")
        .StaticMethod("logLoginFinish", &FLog::logLoginFinish)
        .StaticMethod("logSelectServer", &FLog::logSelectServer)
        .StaticMethod("logCreateRole", &FLog::logCreateRole)
        .StaticMethod("logEnterGame", &FLog::logEnterGame)
        .StaticMethod("logRoleLevel", &FLog::logRoleLevel);
    // IsQvPidRaw may make an SDK call, not just a comparison, while no id has been cached. The
    // cache itself is not exported.
    x.Class<SpecialApiUtil>("QvSDK.SpecialApiUtil")
        .StaticMethod("IsQvPidRaw", &SpecialApiUtil::IsQvPidRaw)
        .StaticMethod("GetRawSpecialCode", &SpecialApiUtil::GetRawSpecialCode);

    // These are texts, not numbers, and are the same values the ShareFactory functions store in an
    // item's shareType, so scripts can compare that field with them.
    x.Class<ShareType>("QvSDK.ShareType")
        .Constant("text", std::string(ShareType::text))
        .Constant("link", std::string(ShareType::link))
        .Constant("image", std::string(ShareType::image))
        .Constant("image_with_text", std::string(ShareType::image_with_text));
    using S = ShareStateCode;
    x.Class<ShareStateCode>("QvSDK.ShareStateCode")
        .Constant("SHARE_SUCC", S::SHARE_SUCC)
        .Constant("SHARE_FAIL", S::SHARE_FAIL)
        .Constant("SHARE_CANCEL", S::SHARE_CANCEL)
        .Constant("SHARE_DIALOG_ON_SHOW_SUCC", S::SHARE_DIALOG_ON_SHOW_SUCC)
        .Constant("SHARE_DIALOG_ON_SHOW_FAIL", S::SHARE_DIALOG_ON_SHOW_FAIL)
        .Constant("SHARE_DIALOG_ON_CANCEL_SHARE", S::SHARE_DIALOG_ON_CANCEL_SHARE)
        .Constant("SHARE_DIALOG_ON_CLICK_SHARE_TO", S::SHARE_DIALOG_ON_CLICK_SHARE_TO);
    using I = ImageStateCode;
    x.Class<ImageStateCode>("QvSDK.ImageStateCode")
        .Constant("CHECK_PASS", I::CHECK_PASS)
        .Constant("NOT_CHECK", I::NOT_CHECK)
        .Constant("CHECK_NOT_PASS", I::CHECK_NOT_PASS)
        .Constant("PARAM_ERROR", I::PARAM_ERROR)
        .Constant("TIMEOUT", I::TIMEOUT);
    // Each function returns a new ShareItem, itself an exported record, so a script can still fill
    // further fields before using it.
    x.Class<ShareFactory>("QvSDK.ShareFactory")
        .StaticMethod("createText", &ShareFactory::createText)
        .StaticMethod("createLink", &ShareFactory::createLink)
        .StaticMethod("createImage", &ShareFactory::createImage)
        .StaticMethod("createImageWithText", &ShareFactory::createImageWithText);

    // GetPlatformInfo and GetDeviceInfo ask the SDK on every call, so a script that needs the
    // values often should keep the record. SetParam accepts a nil record and then does nothing.
    x.Class<PlatformUtil>("PlatformUtil")
        .StaticMethod("GetPlatformInfo", &PlatformUtil::GetPlatformInfo)
        .StaticMethod("GetDeviceInfo", &PlatformUtil::GetDeviceInfo)
        .StaticMethod("GetQvParam", &PlatformUtil::GetQvParam)
        .StaticMethod("SetParam", &PlatformUtil::SetParam)
        .StaticMethod("QvParseList", &PlatformUtil::QvParseList);
}

}  // namespace kz9
