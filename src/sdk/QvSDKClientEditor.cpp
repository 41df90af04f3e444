/*
 * Plays the SDK's part on the desktop: the API name is looked up in a table of member functions,
 * and the one found runs on the parsed request. Platform and device information is returned
 * directly; the other operations return null, and those that have something to report send it
 * through Answer as a message to the holder object. The route and the invoker must be set before
 * that, or the answer is dropped. login, switchUser and logout answer the request stored by
 * setCallbackLoginState, so that call has to come first.
 */
#include "sdk/QvSDKClientEditor.h"

#include <openssl/evp.h>

#include "engine/core/BuildSettings.h"
#include "engine/core/Player.h"
#include "sdk/QvCode.h"
#include "sdk/QvInvoker.h"
#include "sdk/QvUtil.h"

namespace kz9 {

namespace {
// Gives the 16 digest bytes as 32 lower-case digits, the high half of each byte first: the byte
// 0xA7 is 167, 167 >> 4 is 10 ("a") and 167 & 15 is 7, so it becomes "a7".
std::string Md5Hex(const std::string& s) {
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    EVP_Digest(s.data(), s.size(), md, &n, EVP_md5(), nullptr);
    static const char* hex = "0123456789abcdef";
    std::string out;
    for (unsigned i = 0; i < n; ++i) {
        out += hex[md[i] >> 4];
        out += hex[md[i] & 15];
    }
    return out;
}

std::string Setting(const char* key, const char* fallback) {
    return engine::BuildSettings::Has(key) ? engine::BuildSettings::Get(key) : fallback;
}
}  // namespace

// ---- the client ----

std::optional<std::string> QvSDKClientEditor::invoke(const std::string& apiName, const std::string& jsonStr) {
    const auto& ops = QvSDKClientEditorImpl::Operations();
    auto it = ops.find(apiName);
    if (it == ops.end()) {
        // A name without a table entry, such as "toast", ends here with an error line and null.
        QvUtil::LogError("调用取消，QvSDK在Editor无 " + apiName + " 功能，需打Android/iOS包才有");
        return std::nullopt;
    }
    // A local copy that lasts for this call only: operations may change it freely, but must copy
    // what they need later.
    QvParam request(jsonStr);
    return (_impl.get()->*(it->second))(request);
}

bool QvSDKClientEditor::isSupport(const std::string& apiName) {
    return QvSDKClientEditorImpl::Operations().count(apiName) != 0;
}

bool QvSDKClientEditor::setCallbackDefault(const std::string& callbackFuncName, const std::string& callbackObjectName) {
    _impl->setRoute(callbackFuncName, callbackObjectName);
    return true;
}

bool QvSDKClientEditor::setInvoker(QvInvoker* invoker) {
    _impl->setInvoker(invoker);
    return true;
}

// ---- the simulator ----

QvSDKClientEditorImpl::QvSDKClientEditorImpl() {
    // The game id is the one value here that a setting can replace. UserRecord copies qvgid and
    // qvpid from this record, so a changed id shows up in the login data too.
    _platformInfo.put("qvgid", Setting("sdk.simulatorGameId", "1000000000000270"));
    _platformInfo.put("qvpid", std::string("1"));
    _platformInfo.put("qvpidraw", std::string("1"));
    _platformInfo.put("qvptag", std::string("demo"));
    _platformInfo.put("qvptagraw", std::string("demo"));
    _platformInfo.put("channelQv", std::string("quorva_demo"));
    _platformInfo.put("channelWq", std::string("270"));
    _deviceInfo.put("deviceId", std::string("PC_1234888"));
    _deviceInfo.put("deviceName", std::string("kz9 desktop"));
    _deviceInfo.put("deviceType", std::string("pc"));
    _deviceInfo.put("sdkVersion", std::string("3.0.0.0"));
    _deviceInfo.put("osVersion", std::string("1.0"));
    _deviceInfo.put("networkName", std::string("WIFI"));
    _deviceInfo.put("operatorName", std::string("未知"));
    _deviceInfo.put("packageName", std::string("未知"));
}

const std::map<std::string, QvSDKClientEditorImpl::Operation>& QvSDKClientEditorImpl::Operations() {
    using I = QvSDKClientEditorImpl;
    // Both invoke and isSupport go by this table, so a new operation exists for callers only once
    // it has a row here. The entries are member pointers, which lets one table serve all
    // instances; invoke supplies the object.
    static const std::map<std::string, Operation> ops = {
        {"getPlatformInfo", &I::getPlatformInfo},
        {"getDeviceInfo", &I::getDeviceInfo},
        {"setCallbackInitState", &I::setCallbackInitState},
        {"setCallbackLoginState", &I::setCallbackLoginState},
        {"checkUpdate", &I::checkUpdate},
        {"login", &I::login},
        {"switchUser", &I::switchUser},
        {"logout", &I::logout},
        {"setOauthData", &I::setOauthData},
        {"showExitDialog", &I::showExitDialog},
        {"release", &I::release},
        {"logLoginFinish", &I::logLoginFinish},
        {"logSelectServer", &I::logSelectServer},
        {"logCreateRole", &I::logCreateRole},
        {"logRoleLevel", &I::logRoleLevel},
        {"logEnterGame", &I::logEnterGame},
        {"pay", &I::pay},
        {"adaptCutout", &I::adaptCutout},
    };
    return ops;
}

void QvSDKClientEditorImpl::setRoute(std::string method, std::string object) {
    _routeMethod = std::move(method);
    _routeObject = std::move(object);
}

void QvSDKClientEditorImpl::Answer(const QvParam& request, int code, const QvText& msg, std::shared_ptr<QvParam> data) {
    // The invoker is only tested for being set; the answer itself travels through the Player to
    // the route's object.
    if (!_invoker || _routeObject.empty()) return;
    QvResult r;
    r.code = code;
    r.msg = msg;
    r.data = std::move(data);
    // Both values come from the request being answered, so a login answer carries the id of the
    // stored setCallbackLoginState request and not that of the login call.
    r.put(QvParam::KEY_ID, request.get(QvParam::KEY_ID));
    r.put(QvParam::KEY_KEEP, request.get(QvParam::KEY_KEEP));
    engine::Player::SendMessageToCurrent(_routeObject, _routeMethod, r.toJson());
}

// Logs one error for each key that is null or empty and stops nothing. For logRoleLevel with
// roleLevel "12" and no serverId, that is a single line naming serverId; a value of "0" passes.
void QvSDKClientEditorImpl::Check(const std::string& apiName, const QvParam& p,
                                  std::initializer_list<const char*> keys) const {
    for (const char* key : keys) {
        QvText v = p.get(key);
        if (!v || v->empty()) QvUtil::LogError("调用错误！接口 " + apiName + " 的参数 " + key + " 为空，请传正式值！");
    }
}

std::shared_ptr<QvParam> QvSDKClientEditorImpl::UserRecord(const std::string& uid, const QvText& name) const {
    auto user = std::make_shared<QvParam>();
    user->put("uid", uid);
    user->put("name", name);
    auto ext = std::make_shared<QvParam>();
    ext->put("uid", uid);
    ext->put("name", name);
    // A null name counts as empty in the hash, so uid "u_001" without a name hashes "u_001" alone,
    // while the name fields themselves stay null.
    ext->put("token", Md5Hex(uid + name.value_or("")));
    ext->put("qvpid", _platformInfo.get("qvpid"));
    ext->put("qvgid", _platformInfo.get("qvgid"));
    user->putObj("ext", std::shared_ptr<QvEntity>(ext));
    return user;
}

std::optional<std::string> QvSDKClientEditorImpl::getPlatformInfo(QvParam&) { return _platformInfo.toJson(); }
std::optional<std::string> QvSDKClientEditorImpl::getDeviceInfo(QvParam&) { return _deviceInfo.toJson(); }

std::optional<std::string> QvSDKClientEditorImpl::setCallbackInitState(QvParam& p) {
    // Has to be set before Answer runs, since Answer copies the flag from this request.
    p.put(QvParam::KEY_KEEP, std::string("true"));
    Answer(p, 1, std::string("succ"), nullptr);
    return std::nullopt;
}

std::optional<std::string> QvSDKClientEditorImpl::setCallbackLoginState(QvParam& p) {
    p.put(QvParam::KEY_KEEP, std::string("true"));
    // Copied because the request dies when invoke returns. Nothing is answered yet; a second call
    // replaces the stored request, and later login answers go to the new one.
    _paramLoginState = std::make_shared<QvParam>(p);
    return std::nullopt;
}

std::optional<std::string> QvSDKClientEditorImpl::checkUpdate(QvParam& p) {
    // The request may carry its own "code" and "msg" to play another outcome. Without them the
    // answer is 1 with "no update"; with code -1 and no message, the text is the tag of -1.
    int code = p.get<int>("code", 1);
    Answer(p, code, p.get<std::string>("msg", code == 1 ? "no update" : QvCode::getTag(code)), nullptr);
    return std::nullopt;
}

std::optional<std::string> QvSDKClientEditorImpl::login(QvParam& p) {
    // Without a stored login-state request there is nobody to answer, so the login ends silently.
    if (!_paramLoginState) return std::nullopt;
    int code = p.get<int>("code", 1);
    std::string uid = p.get<std::string>("uid", "");
    Answer(*_paramLoginState, code, p.get<std::string>("msg", QvCode::getTag(code)),
           UserRecord(uid.empty() ? "u_001" : uid, p.get("name")));
    return std::nullopt;
}

std::optional<std::string> QvSDKClientEditorImpl::switchUser(QvParam& p) {
    if (!_paramLoginState) return std::nullopt;
    std::string uid = p.get<std::string>("uid", "");
    // The code is fixed at 3 and cannot be chosen by the request, unlike in login. The default uid
    // differs from login's "u_001", so a plain login followed by a plain switch really changes the
    // user.
    Answer(*_paramLoginState, 3, std::string("switch succ"), UserRecord(uid.empty() ? "u_002" : uid, p.get("name")));
    return std::nullopt;
}

std::optional<std::string> QvSDKClientEditorImpl::logout(QvParam&) {
    if (_paramLoginState) Answer(*_paramLoginState, 5, std::string("logout succ"), nullptr);
    return std::nullopt;
}

std::optional<std::string> QvSDKClientEditorImpl::setOauthData(QvParam& p) {
    // Login verification texts carry tokens: only their length is ever logged.
    QvText oauth = p.get("oauthData");
    if (!oauth) {
        QvUtil::LogError("setOauthData参数错误，oauthData没传值 (request of " + std::to_string(p.toJson().size()) +
                         " characters)");
        return std::nullopt;
    }
    QvParam data(oauth);
    // -99 serves as the mark for "no code found", so a text whose code really is -99 is reported
    // as well. The outcome is only logged; no answer is sent.
    if (data.get<int>("code", -99) == -99)
        QvUtil::LogError(
            "setOauthData 接口 oauthData 参数的值解析错误，请原样回传服务端http登录验证接口返回的字符串，不用拆散重组 "
            "(oauthData of " +
            std::to_string(oauth->size()) + " characters)");
    return std::nullopt;
}

std::optional<std::string> QvSDKClientEditorImpl::showExitDialog(QvParam& p) {
    // The default is 2 here, not 1: its message tells the game to show its own exit dialog.
    int code = p.get<int>("code", 2);
    Answer(p, code, p.get<std::string>("msg", code == 2 ? "显示游戏的自定义退出对话框" : QvCode::getTag(code)),
           nullptr);
    return std::nullopt;
}

std::optional<std::string> QvSDKClientEditorImpl::release(QvParam& p) {
    // This is an answer that QvRelease can wait for; it goes on whatever the code, so a failing
    // code can be played here without blocking the exit.
    int code = p.get<int>("code", 1);
    Answer(p, code, p.get<std::string>("msg", code == 1 ? "release succ" : QvCode::getTag(code)), nullptr);
    return std::nullopt;
}

std::optional<std::string> QvSDKClientEditorImpl::logLoginFinish(QvParam& p) {
    // Like the other log operations, this checks the needed values and neither records nor answers
    // anything.
    Check("logLoginFinish", p, {"uid"});
    return std::nullopt;
}
std::optional<std::string> QvSDKClientEditorImpl::logSelectServer(QvParam& p) {
    Check("logSelectServer", p, {"serverId"});
    return std::nullopt;
}
std::optional<std::string> QvSDKClientEditorImpl::logCreateRole(QvParam& p) {
    Check("logCreateRole", p, {"roleId", "roleName", "serverId", "serverName"});
    return std::nullopt;
}
std::optional<std::string> QvSDKClientEditorImpl::logRoleLevel(QvParam& p) {
    Check("logRoleLevel", p, {"roleLevel", "serverId"});
    return std::nullopt;
}
std::optional<std::string> QvSDKClientEditorImpl::logEnterGame(QvParam& p) {
    Check("logEnterGame", p, {"roleId", "roleName", "roleLevel", "serverId", "serverName"});
    return std::nullopt;
}
// A desktop window has no cut-out; every start-up asks, so this is quiet.
std::optional<std::string> QvSDKClientEditorImpl::adaptCutout(QvParam&) { return std::nullopt; }

std::optional<std::string> QvSDKClientEditorImpl::pay(QvParam& p) {
    // Only the parameters are checked. No answer follows, so a script's pay callback is not run
    // from here.
    Check("pay", p,
          {"price", "productId", "productName", "productCount", "rate", "uid", "serverId", "roleId", "roleName"});
    return std::nullopt;
}

}  // namespace kz9
