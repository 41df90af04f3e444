#pragma once
// Static start-up state and the path, file, checksum and exit helpers every subsystem uses.
#include <string>
#include <vector>

namespace kz9 {

struct FirstUtil {
    static inline std::string DefaultLang;
    // Start-up step timeline: "<step>===<seconds since app start>".
    static inline std::vector<std::string> StepLogList;
    static void AddStepLog(const std::string& text);  // telemetry/StepLog.cpp
    static void SendStepLogList();                    // telemetry/StepLog.cpp
};

}  // namespace kz9
