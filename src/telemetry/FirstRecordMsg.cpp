/*
 * Collects problem and progress texts as records and posts them one after another through the
 * shared AppPerMonitoring::Inst. Texts from the main thread go to the send queue at once, while
 * those Error gets from other threads wait in a second list that the main thread drains. Tick
 * takes the oldest record when Init has run and no post is in flight; SendAPM raises the in-flight
 * flag and APMBack lowers it. Records made before Init stay queued until Tick may post.
 */
#include "telemetry/FirstRecordMsg.h"

#include <atomic>
#include <chrono>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "engine/console/Console.h"
#include "engine/core/BuildSettings.h"
#include "engine/core/StaticState.h"
#include "engine/device/Device.h"
#include "engine/store/Prefs.h"
#include "base/FirstUtilState.h"
#include "base/Log.h"
#include "telemetry/AppPerMonitoring.h"

namespace kz9 {
namespace {

struct Queued {
    std::string text;
    int type;
};

// Error() may come from the socket I/O thread: the queue and recordDic share this lock.
std::mutex& QueueMutex() {
    // A function-local static is built at first use, whatever order the static initialisers of the
    // program run in.
    static std::mutex m;
    return m;
}
std::deque<Queued>& MsgCacheList() {
    static std::deque<Queued> q;
    return q;
}
std::atomic<bool> isSending{false};
std::atomic<bool> isInit{false};

// An empty telemetry host (the desktop build's default) means no endpoint: records are not posted.
std::string RecordUrl(const char* tokenKey) {
    const std::string& host = engine::BuildSettings::Get("telemetry.host");
    if (host.empty()) return {};
    return "http://" + host + "/api/apm/" + engine::BuildSettings::Get(tokenKey);
}

// The caller must hold QueueMutex. A type of 0 or below, or a record arriving when MaxQueued are
// already waiting, is dropped without notice.
void SendLocked(const std::string& text, int type) {
    auto& q = MsgCacheList();
    if (type > 0 && q.size() < FirstRecordMsg::MaxQueued) q.push_back({text, type});
}

// Records from other threads (the socket's I/O thread) wait here; only the main thread applies the
// repeat rule, so recordDic, which scripts read, is never written off the main thread.
struct Incoming {
    std::string text;
    int type;
    bool isRepeat;
};
std::deque<Incoming>& IncomingList() {
    static std::deque<Incoming> q;
    return q;
}
// Static initialisation runs on the main thread.
const std::thread::id mainThread = std::this_thread::get_id();

// The text alone is the key of the repeat rule: the same text with another type still counts as a
// repeat. Texts queued with isRepeat true are not entered in recordDic.
void QueueChecked(const std::string& text, int type, bool isRepeat) {
    if (!isRepeat) {
        if (FirstRecordMsg::recordDic.count(text)) return;
        FirstRecordMsg::recordDic[text] = 1;
    }
    std::lock_guard lock(QueueMutex());
    SendLocked(text, type);
}

// Main thread: what other threads recorded, in their order.
void DrainIncoming() {
    std::deque<Incoming> batch;
    {
        // Swapping under the lock and then releasing it matters: QueueChecked locks the same
        // non-recursive mutex and would deadlock if it were still held.
        std::lock_guard lock(QueueMutex());
        batch.swap(IncomingList());
    }
    for (auto& r : batch) QueueChecked(r.text, r.type, r.isRepeat);
}

// Pieces of a text split at every single space (empty pieces kept).
std::vector<std::string> SplitSpaces(const std::string& s) {
    // Starting with one empty piece means pieces[0] exists even for an empty text. "a  b" with two
    // spaces gives "a", "" and "b".
    std::vector<std::string> out(1);
    for (char c : s) {
        if (c == ' ') out.emplace_back();
        else out.back().push_back(c);
    }
    return out;
}

void ReplaceAll(std::string& s, const std::string& from, const std::string& to) {
    // The search resumes behind the inserted text, so a replacement that contains the searched
    // text is not replaced again.
    for (auto p = s.find(from); p != std::string::npos; p = s.find(from, p + to.size())) s.replace(p, from.size(), to);
}

}  // namespace

std::string FirstRecordMsg::DefaultRecordUrl() { return RecordUrl("telemetry.token"); }
std::string FirstRecordMsg::AlternativeRecordUrl() { return RecordUrl("telemetry.altToken"); }

void FirstRecordMsg::Init() {
    if (engine::Prefs::IsOpen()) {
        // A missing tag reads as 0 and marks the device as new; writing 1 makes the next run see a
        // known device.
        if (engine::Prefs::GetInt(NewDeviceTag, 0) < 1) {
            IsNewDevice = true;
            engine::Prefs::SetInt(NewDeviceTag, 1);
        }
    } else {
        engine::Console::Warning("FirstRecordMsg: the preference store is not open; this device counts as known");
    }
    device = "android";
    Record_Url = DefaultRecordUrl();
    if (Record_Url.empty())
        engine::Console::Info("telemetry: off, the telemetry.host setting is empty, so no records are posted "
                              "(a --settings file with \"telemetry.host = HOST:PORT\" turns it on)");
    AppPerMonitoring::Inst.timeout = static_cast<int>(engine::BuildSettings::GetInt("telemetry.timeoutMs"));
    AppPerMonitoring::Inst.proxyPort = static_cast<int>(engine::BuildSettings::GetInt("telemetry.proxyPort"));

    const auto& profile = engine::Device::Profile();
    did = profile.deviceId;
    os = profile.os;
    os_version = profile.os;
    device_name = profile.model;
    auto pieces = SplitSpaces(os);
    // "iPhone OS 12.1" splits into three pieces and gives os "iOS" and os_version "12.1". With two
    // pieces or fewer both fields keep the whole profile text.
    if (pieces.size() > 2) {
        std::string name = pieces[0];
        ReplaceAll(name, "iPhone", "iOS");
        os = name;
        os_version = pieces[2];
    }
    Nm = profile.reachability == engine::Reachability::ViaLocalArea ? "WIFI" : "CarrierData";
    isInit = true;
}

// Call it after Init, which sets Record_Url to the default endpoint again.
void FirstRecordMsg::SetRecordUrl() {
    if (FirstUtilState::DefaultLang == "tw") Record_Url = AlternativeRecordUrl();
}

void FirstRecordMsg::SetTestApmUrl() { Record_Url = AlternativeRecordUrl(); }

void FirstRecordMsg::Error(const std::string& text, int type, bool isRepeat) {
    if (text.empty()) return;
    if (std::this_thread::get_id() != mainThread) {
        std::lock_guard lock(QueueMutex());
        IncomingList().push_back({text, type, isRepeat});
        return;
    }
    DrainIncoming();  // keeps the order of records across threads as the main thread sees it
    QueueChecked(text, type, isRepeat);
}

// The flag is read at the moment of the call, so a record made before it is set is lost rather
// than held back. Send skips the repeat rule, so equal texts can queue twice.
void FirstRecordMsg::Record(int type, const std::string& text) {
    if (IsNewDevice) Send(text, type);
}
void FirstRecordMsg::Record1(int type, const std::string& text) {
    if (IsNewAccount) Send(text, type);
}
void FirstRecordMsg::Record2(int type, const std::string& text) {
    if (IsNewRole) Send(text, type);
}

void FirstRecordMsg::Send(const std::string& text, int type) {
    std::lock_guard lock(QueueMutex());
    SendLocked(text, type);
}

void FirstRecordMsg::Tick() {
    DrainIncoming();
    if (!isInit || isSending) return;
    Queued next;
    {
        std::lock_guard lock(QueueMutex());
        auto& q = MsgCacheList();
        if (q.empty()) return;
        // The record leaves the queue before it is posted, so a failed post does not put it back.
        next = std::move(q.front());
        q.pop_front();
    }
    SendAPM(next.text, next.type);
}

void FirstRecordMsg::SendAPM(const std::string& text, int type) {
    // Returning before the flag is raised lets Tick go on emptying the queue when there is no
    // endpoint.
    if (Record_Url.empty()) return;
    // Raised before Run because the worker may call APMBack before Run returns; raising it
    // afterwards could undo that and stall the queue.
    isSending = true;
    auto& p = AppPerMonitoring::Inst;
    p.apiUrl = Record_Url;
    p.code = type;
    p.server_id = selectServerId;
    p.uid = suid;
    // Role "Ann" with id "7" and text "x" gives "Ann:::7:::x"; before a role is known it is
    // "::::::x".
    p.code_msg = roleName + ":::" + longRoleId + ":::" + text;
    p.did = did;
    p.device = device;
    p.device_name = device_name;
    p.game_version = game_version;
    p.os = os;
    p.os_version = os_version;
    p.Mno = Mno;
    p.Nm = Nm;
    p.channel = channel;
    p.geo = geo;
    p.f_code = MsgType::ApmDnsFail;
    try {
        p.Run();
    } catch (const std::exception& e) {
        // A post that could not start must not stall the queue.
        engine::Console::Exception(std::string("FirstRecordMsg: the post did not start: ") + e.what());
        APMBack();
    }
    Log::Debug(text);
}

void FirstRecordMsg::APMBack() { isSending = false; }

bool FirstRecordMsg::IsInit() { return isInit; }
bool FirstRecordMsg::IsSending() { return isSending; }

std::size_t FirstRecordMsg::QueueCount() {
    // Draining first counts records from other threads too, which ties this call to the main
    // thread. A post in flight is not counted.
    DrainIncoming();
    std::lock_guard lock(QueueMutex());
    return MsgCacheList().size();
}

void FirstRecordMsg::ResetStatics() {
    // A post of an earlier run must not clear the flag of this one.
    AppPerMonitoring::WaitIdle(std::chrono::seconds(30));
    std::lock_guard lock(QueueMutex());
    MsgCacheList().clear();
    IncomingList().clear();
    recordDic.clear();
    isSending = false;
    isInit = false;
    IsNewDevice = IsNewAccount = IsNewRole = false;
    Record_Url.clear();
    // These two return to the header's initial value "0" and 0 rather than to empty; keep both
    // places in step.
    suid = "0";
    selectServerId = 0;
    for (auto* s : {&device, &did, &game_version, &os, &os_version, &device_name, &Nm, &Mno, &channel, &geo,
                    &roleName, &longRoleId})
        s->clear();
    roleId = 0;
}

KZ9_STATIC_RESET(FirstRecordMsg) { FirstRecordMsg::ResetStatics(); }

}  // namespace kz9
