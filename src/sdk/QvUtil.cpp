/*
 * Builds small requests for the SDK and tags its console lines. Toast goes through QvSDKApi and so
 * does not set up the holder object, as it expects no answer; the TLog calls go through QvSDK,
 * which does.
 */
#include "sdk/QvUtil.h"

#include "engine/console/Console.h"
#include "sdk/QvSDK.h"

namespace kz9 {

void QvUtil::Toast(const std::optional<std::string>& msg) {
    auto p = std::make_shared<QvParam>();
    p->put("content", msg.value_or(""));
    QvSDKApi<QvSDKClient>::invoke(std::string("toast"), p);
}

void QvUtil::Log(const std::string& str) { engine::Console::Info(LOG_TAG + str); }
void QvUtil::LogError(const std::string& str) { engine::Console::Error(LOG_TAG + str); }

void TLog::SendLog(int code) { SendLog(code, std::string(), nullptr); }

void TLog::SendLog(int code, const std::optional<std::string>& value, QvBack back) {
    auto p = std::make_shared<QvParam>();
    p->put("code", std::to_string(code));
    p->put("value", value);
    // The wrapper gives the invoker a real callback even when `back` is empty, as it is for
    // SendLog(code), and drops the answer in that case.
    QvSDK::invoke(std::string("tlog"), p, [back](int c, QvText msg, QvText data) {
        if (back) back(c, std::move(msg), std::move(data));
    });
}

void TLog::SetDebug(bool isDebug) {
    static const QvBack ignore = [](int, QvText, QvText) {};
    auto p = std::make_shared<QvParam>();
    p->put("debug", std::string(isDebug ? "True" : "False"));
    QvSDK::invoke(std::string("tlogSetDebug"), p, ignore);
}

}  // namespace kz9
