// The start-up step timeline of FirstUtil: entries "<step>===<seconds since app start>".
#include <charconv>
#include <chrono>

#include "engine/core/Player.h"
#include "engine/crash/CrashReporter.h"
#include "startup/FirstUtil.h"
#include "telemetry/FirstRecordMsg.h"
#include "base/MsgType.h"

namespace kz9 {
namespace {

// The Player's real time since start-up at the moment of the call (two steps of one frame differ);
// before any Player, the time since this process first asked.
float SecondsSinceStart() {
    if (auto* player = engine::Player::CurrentOrNull()) return static_cast<float>(player->RealtimeNow());
    static const auto start = std::chrono::steady_clock::now();
    return std::chrono::duration<float>(std::chrono::steady_clock::now() - start).count();
}

// Single precision in its shortest round-trip form ("1.5", "12", "0.016666668").
std::string SecondsText() {
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, SecondsSinceStart());
    return std::string(buf, r.ptr);
}

}  // namespace

void FirstUtil::AddStepLog(const std::string& text) { StepLogList.push_back(text + "===" + SecondsText()); }

void FirstUtil::SendStepLogList() {
    std::string text;
    for (const auto& entry : StepLogList) text += entry + "\n";
    text += "Send===" + SecondsText() + "\n";
    StepLogList.clear();
    FirstRecordMsg::Error(text, MsgType::EnterGameLog, true);
    engine::CrashReporter::ReportException("EnterGameLog", "EnterGameLog", text);
}

}  // namespace kz9
