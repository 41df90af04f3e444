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
using engine::luab::Stack;

std::shared_ptr<QvEntity> Self(lua_State* L) {
    auto self = Stack<std::shared_ptr<QvEntity>>::Get(L, 1);
    if (!self) luaL_error(L, "QvEntity method called without a record");
    return self;
}

// entity:get(key) → text or nil; entity:get(key, default) → typed by the default's kind.
int LuaGet(lua_State* L) {
    auto self = Self(L);
    std::string key = luaL_checkstring(L, 2);
    QvText text = self->get(key);
    if (lua_gettop(L) < 3) {
        Stack<QvText>::Push(L, text);
        return 1;
    }
    switch (lua_type(L, 3)) {
    case LUA_TBOOLEAN: lua_pushboolean(L, QvEntity::parseValue<bool>(text, lua_toboolean(L, 3) != 0)); break;
    case LUA_TNUMBER:
        if (lua_isinteger(L, 3)) lua_pushinteger(L, QvEntity::parseValue<std::int64_t>(text, lua_tointeger(L, 3)));
        else lua_pushnumber(L, QvEntity::parseValue<double>(text, lua_tonumber(L, 3)));
        break;
    case LUA_TSTRING: Stack<std::string>::Push(L, QvEntity::parseValue<std::string>(text, lua_tostring(L, 3))); break;
    default: Stack<QvText>::Push(L, text);
    }
    return 1;
}

void PushObject(lua_State* L, const QvObject& v) {
    std::visit(
        [&](const auto& x) {
            using X = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<X, std::monostate>) {
                lua_pushnil(L);
            } else if constexpr (std::is_same_v<X, std::shared_ptr<QvEntity>>) {
                if (auto p = std::dynamic_pointer_cast<QvParam>(x)) Stack<std::shared_ptr<QvParam>>::Push(L, p);
                else Stack<std::shared_ptr<QvEntity>>::Push(L, x);
            } else if constexpr (std::is_same_v<X, std::vector<bool>>) {
                // the binding's host lists need addressable elements: booleans come as a table
                lua_createtable(L, static_cast<int>(x.size()), 0);
                for (std::size_t i = 0; i < x.size(); ++i) {
                    lua_pushboolean(L, x[i]);
                    lua_rawseti(L, -2, static_cast<lua_Integer>(i + 1));
                }
            } else {
                Stack<X>::Push(L, x);
            }
        },
        v);
}

int LuaGetObj(lua_State* L) {
    auto self = Self(L);
    const QvObject* v = self->getObj(luaL_checkstring(L, 2));
    if (!v) lua_pushnil(L);
    else PushObject(L, *v);
    return 1;
}

// entity:putObj(key, value): text, number, boolean, a record, or nil; a key already present is an error.
int LuaPutObj(lua_State* L) {
    auto self = Self(L);
    QvText key = Stack<QvText>::Get(L, 2);
    QvObject v;
    switch (lua_type(L, 3)) {
    case LUA_TNONE:
    case LUA_TNIL: break;
    case LUA_TBOOLEAN: v = lua_toboolean(L, 3) != 0; break;
    case LUA_TNUMBER:
        if (lua_isinteger(L, 3)) v = static_cast<std::int64_t>(lua_tointeger(L, 3));
        else v = static_cast<double>(lua_tonumber(L, 3));
        break;
    case LUA_TSTRING: v = std::string(lua_tostring(L, 3)); break;
    default: v = Stack<std::shared_ptr<QvEntity>>::Get(L, 3);
    }
    self->putObj(key, std::move(v));
    lua_settop(L, 1);
    return 1;
}

template <class R>
void Record(engine::LuaExports& x, const char* name) {
    x.Class<R>(std::string("QvSDK.") + name)
        .template Base<QvParam>()
        .Factory([] { return std::make_shared<R>(); })
        .Factory([](QvText json) { return std::make_shared<R>(json); })
        .Describe();
}
}  // namespace

KZ9_LUA_EXPORTS(Sdk) {
    x.Class<QvCode>("QvSDK.QvCode")
        .Constant("SUCC", QvCode::SUCC)
        .Constant("FAIL", QvCode::FAIL)
        .Constant("CANCEL", QvCode::CANCEL)
        .StaticMethod("isSucc", &QvCode::isSucc)
        .StaticMethod("isFail", &QvCode::isFail)
        .StaticMethod("isCancel", &QvCode::isCancel)
        .StaticMethod("getTag", &QvCode::getTag);

    x.Class<QvEntity>("QvSDK.QvEntity")
        .Method("put", [](QvEntity& e, QvText key, QvText val) { e.put(key, std::move(val)); })
        .Raw("get", &LuaGet)
        .Raw("putObj", &LuaPutObj)
        .Raw("getObj", &LuaGetObj)
        .Method("fromJson", [](QvEntity& e, QvText json) { return e.fromJson(json); })
        .Method("toJson", [](const QvEntity& e) { return e.toJson(); })
        .Method("ToString", [](const QvEntity& e) { return e.ToString(); })
        .Meta("__tostring", [](const QvEntity& e) { return e.ToString(); })
        .StaticMethod("listToString", [](std::vector<std::string> list) { return QvEntity::listToString(list); });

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
        .Describe();

    using Api = QvSDKApi<QvSDKClient>;
    x.Class<QvSDK>("QvSDK.QvSDK")
        .Constant("VERSION_QVSDK", std::string(QvSDK::VERSION_QVSDK))
        .StaticField("hasInit", &QvSDK::hasInit)
        .StaticMethod("invoke", [](QvText api) { return QvSDK::invoke(api, nullptr, nullptr); })
        .StaticMethod("invoke", [](QvText api, std::shared_ptr<QvParam> p) { return QvSDK::invoke(api, std::move(p), nullptr); })
        .StaticMethod("invoke", [](QvText api, std::shared_ptr<QvParam> p, QvBack back) {
            return QvSDK::invoke(api, std::move(p), std::move(back));
        })
        .StaticMethod("isSupport", [](QvText api) { return QvSDK::isSupport(api); })
        .StaticMethod("setCallbackDefault", [](QvText f, QvText o) { return Api::setCallbackDefault(f, o); })
        .StaticMethod("onCallbackDefault", [](QvText json) { Api::onCallbackDefault(json); });

    x.Class<QvInvoker>("QvSDK.QvInvoker")
        .StaticField("ObserveOnInvoke", &QvInvoker::ObserveOnInvoke)
        .StaticField("ObserveOnCallback", &QvInvoker::ObserveOnCallback);

    x.Class<QvCallbackHolder>("QvSDK.QvCallbackHolder")
        .Base<engine::Component>()
        .StaticProperty("Instance", [] { return QvCallbackHolder::Instance(); })
        .Method("OnCallbackQv", &QvCallbackHolder::OnCallbackQv);

    x.Class<QvUtil>("QvSDK.QvUtil")
        .StaticMethod("Toast", [](QvText msg) { QvUtil::Toast(msg); })
        .StaticMethod("Log", &QvUtil::Log)
        .StaticMethod("LogError", &QvUtil::LogError);

    x.Class<TLog>("QvSDK.TLog")
        .StaticMethod("SendLog", [](int code) { TLog::SendLog(code); })
        .StaticMethod("SendLog", [](int code, QvText value, QvBack back) { TLog::SendLog(code, value, std::move(back)); })
        .StaticMethod("SetDebug", &TLog::SetDebug);

    Record<PlatformInfo>(x, "PlatformInfo");
    Record<DeviceInfo>(x, "DeviceInfo");
    Record<QvUser>(x, "QvUser");
    x.Class<QvUser>("QvSDK.QvUser").Method("IsAvail", &QvUser::IsAvail);
    Record<OauthInfo>(x, "OauthInfo");
    x.Class<OauthInfo>("QvSDK.OauthInfo").Method("isOauthSucc", &OauthInfo::isOauthSucc);
    Record<QvRole>(x, "QvRole");
    Record<ProductInfo>(x, "ProductInfo");
    Record<ShareItem>(x, "ShareItem");
    Record<ShareData>(x, "ShareData");
    Record<TencentLocationPOI>(x, "TencentLocationPOI");
    Record<TencentLocationData>(x, "TencentLocationData");

    x.Class<FLog>("QvSDK.FLog")
        .StaticMethod("logLoginFinish", &FLog::logLoginFinish)
        .StaticMethod("logSelectServer", &FLog::logSelectServer)
        .StaticMethod("logCreateRole", &FLog::logCreateRole)
        .StaticMethod("logEnterGame", &FLog::logEnterGame)
        .StaticMethod("logRoleLevel", &FLog::logRoleLevel);
    x.Class<SpecialApiUtil>("QvSDK.SpecialApiUtil")
        .StaticMethod("IsQvPidRaw", &SpecialApiUtil::IsQvPidRaw)
        .StaticMethod("GetRawSpecialCode", &SpecialApiUtil::GetRawSpecialCode);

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
    x.Class<ShareFactory>("QvSDK.ShareFactory")
        .StaticMethod("createText", &ShareFactory::createText)
        .StaticMethod("createLink", &ShareFactory::createLink)
        .StaticMethod("createImage", &ShareFactory::createImage)
        .StaticMethod("createImageWithText", &ShareFactory::createImageWithText);

    x.Class<PlatformUtil>("PlatformUtil")
        .StaticMethod("GetPlatformInfo", &PlatformUtil::GetPlatformInfo)
        .StaticMethod("GetDeviceInfo", &PlatformUtil::GetDeviceInfo)
        .StaticMethod("GetQvParam", &PlatformUtil::GetQvParam)
        .StaticMethod("SetParam", &PlatformUtil::SetParam)
        .StaticMethod("QvParseList", &PlatformUtil::QvParseList);
}

}  // namespace kz9
