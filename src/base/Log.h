#pragma once
// The levelled log facility: console lines for every level, and for Debug lines one UTF-8 file per
// day under the writable folder's "log" folder (seven days kept, at most 10 MiB a day).
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/NullableString.h"

namespace kz9 {

struct Log {
    static constexpr int TRACE = 5;
    static constexpr int DEBUG = 6;
    static constexpr int INFO = 7;
    static constexpr int WARN = 8;
    static constexpr int RECORD = 9;
    static constexpr int EXCEPTION = 10;
    static constexpr int ERROR = 11;

    static inline int LogLevel = 5;
    static inline int RecordLevel = 9;  // kept for the scripts
    static inline int LOG_FILE_COUNT = 7;
    static inline std::int64_t LOG_FILE_MAXSIZE = 10485760;
    static inline engine::NullableString LOG_DIR;  // none until the first Debug line

    // Console information and the day's file; "HH:mm:ss\t#" + message without trailing blanks.
    static void Debug(const std::string& message, const std::vector<std::string>& args = {});
    static void Warn(const std::string& message);
    static void Record(const std::string& message);
    static void ErrorDebug(const std::string& message);
    static void Error(const std::string& message);
    static void Exception(const std::exception& e);
    static void Exception(const std::string& text, const std::string& stack);
    static bool IsDevelopmentBuild();

    // The open file's date as yyyyMMdd, "" when no file is open.
    static std::string OpenFileDate();
    // Writes the day's file through to the disk (before the process is ended at once).
    static void Flush();
    // Closes the day's file and restores the defaults above (tests, a new writable folder).
    static void ResetStatics();
    // Local wall time; tests replace it to step through days.
    static inline std::function<std::chrono::system_clock::time_point()> Now;

private:
    static void OpenDayFile();
};

}  // namespace kz9
