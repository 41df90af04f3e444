#pragma once
// Small helpers on the SDK front: a toast, and the SDK's log lines.
#include <optional>
#include <string>

#include "sdk/QvBack.h"

namespace kz9 {

struct QvUtil {
    static constexpr const char* LOG_TAG = "qvsdk-kz9: ";
    static void Toast(const std::optional<std::string>& msg);
    static void Log(const std::string& str);       // console information line, tagged
    static void LogError(const std::string& str);  // console error line, tagged
};

// The SDK's telemetry relay.
struct TLog {
    static void SendLog(int code);
    static void SendLog(int code, const std::optional<std::string>& value, QvBack back);
    static void SetDebug(bool isDebug);
};

}  // namespace kz9
