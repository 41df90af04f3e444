/*
 * Sends named calls to the SDK through the client and routes later answers to the callbacks stored
 * for them. invoke files the callback in _backs under a fresh id, writes that id into the
 * parameter record and sends the record's JSON. onCallbackDefault reads the id back out of the
 * answer, finds the entry and runs its callback. An entry normally lasts for one answer; "_keep_"
 * set to true in the answer holds it for more.
 */
#include "sdk/QvInvoker.h"

#include <chrono>
#include <ctime>
#include <exception>
#include <vector>

#include "sdk/QvParam.h"
#include "sdk/SdkReport.h"

namespace kz9 {

namespace {
bool StartsWithIgnoreCase(std::string_view s, std::string_view prefix) {
    return s.size() >= prefix.size() && EqualsIgnoreCase(s.substr(0, prefix.size()), prefix);
}
}  // namespace

QvInvoker::QvInvoker(std::shared_ptr<QvClient> client) : _client(std::move(client)), _random(std::random_device{}()) {
    if (_client) _client->setInvoker(this);
}

bool QvInvoker::isSupport(const QvText& apiName) {
    if (!apiName || apiName->empty() || !_client) return false;
    return _client->isSupport(*apiName);
}

QvText QvInvoker::invoke(const QvText& apiName, std::shared_ptr<QvParam> param, QvBack callback) {
    if (ObserveOnInvoke) ObserveOnInvoke(apiName, param);
    if (!apiName || apiName->empty()) return std::nullopt;
    if (!param) param = std::make_shared<QvParam>();
    if (callback) {
        // A lasting registration replaces earlier ones for the same API name, so a second
        // "setCallbackX" call leaves one live entry. One-shot calls skip this, and several to one
        // API can wait side by side.
        if (StartsWithIgnoreCase(*apiName, "setcallback") || param->get<bool>(QvParam::KEY_KEEP, false)) {
            // The ids are gathered first because erasing from _backs inside the range-for would
            // invalidate its iterator.
            std::vector<std::string> older;
            for (const auto& [id, item] : _backs)
                if (EqualsIgnoreCase(item.ApiName, *apiName)) older.push_back(id);
            for (const auto& id : older) _backs.erase(id);
        }
        std::string id = CreateCallbackId();
        _backs[id] = InvokeItem{*apiName, std::move(callback)};
        // The caller's own record is changed: put replaces an "_id_" left from an earlier call, so
        // a reused record carries the new id.
        param->put(QvParam::KEY_ID, id);
    }
    if (!_client) return std::nullopt;
    return _client->invoke(*apiName, param->toJson());
}

bool QvInvoker::setCallbackDefault(const QvText& callbackFuncName, const QvText& callbackObjectName) {
    if (!callbackFuncName || callbackFuncName->empty() || !callbackObjectName || callbackObjectName->empty() ||
        !_client)
        return false;
    return _client->setCallbackDefault(*callbackFuncName, *callbackObjectName);
}

void QvInvoker::onCallbackDefault(const QvText& jsonStr) {
    if (!jsonStr || jsonStr->empty() || jsonStr->front() != '{') return;
    QvResult result;
    try {
        // A malformed answer stops here: fromJson logs it and queues a telemetry record.
        if (!result.fromJson(jsonStr)) return;
    } catch (const std::exception& e) {
        SdkReport::Failure(std::string("QvSDK answer dropped: ") + e.what() + ": " + jsonStr->substr(0, 200));
        return;
    }
    QvText id = result.get(QvParam::KEY_ID);
    if (!id) return;
    QvBack callback;
    // The callback is copied out and the entry erased before the call, since the callback may
    // itself invoke or call RemoveBack and so change _backs.
    if (auto it = _backs.find(*id); it != _backs.end()) callback = it->second.Callback;
    QvText keep = result.get(QvParam::KEY_KEEP);
    // Only "true", in whatever letter case, keeps the entry; a missing value or "false" ends it
    // with this answer.
    if (!keep || !EqualsIgnoreCase(*keep, "true")) _backs.erase(*id);
    if (!callback) return;
    QvText data = result.data ? QvText(result.data->toJson()) : std::nullopt;
    if (ObserveOnCallback) ObserveOnCallback(result.get(QvParam::KEY_API), result.code, result.msg, data);
    callback(result.code, result.msg, data);
}

void QvInvoker::RemoveBack(const std::string& id) { _backs.erase(id); }

std::int64_t QvInvoker::NowTicks() {
    using namespace std::chrono;
    const auto now = system_clock::now();
    const std::time_t t = system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&t, &local);
    // Nanoseconds become 100 ns ticks: one second after the Unix epoch is 1000000000 / 100 =
    // 10000000 ticks. The offset below is in seconds, so UTC+1 adds 3600 * 10000000.
    const std::int64_t unixTicks = duration_cast<nanoseconds>(now.time_since_epoch()).count() / 100;
    constexpr std::int64_t kEpochTicks = 621355968000000000;  // 1970-01-01 in ticks since 0001-01-01
    return kEpochTicks + unixTicks + static_cast<std::int64_t>(local.tm_gmtoff) * 10000000;
}

std::string QvInvoker::CreateCallbackId() {
    std::uniform_int_distribution<int> draw(0, 999999);
    const std::string ticks = std::to_string(NowTicks()) + "_";
    for (;;) {
        // Adding 1000000 keeps the suffix at seven digits: a draw of 42 gives "1000042". A clash
        // repeats only the draw, with the same ticks.
        std::string id = ticks + std::to_string(draw(_random) + 1000000);
        if (!_backs.count(id)) return id;
    }
}

}  // namespace kz9
