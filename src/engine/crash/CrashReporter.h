#pragma once
// Crash reporting: reports are text files in the writable folder's "crash" folder, one per report,
// written through a temporary file and a rename so a reader never sees half a report.
//   CrashReporter::Init(appId);                 // reports carry the app id
//   CrashReporter::EnableExceptionHandler();    // uncaught exceptions and fatal signals leave a report
//   CrashReporter::SetUserId(did);
//   CrashReporter::ReportException("EnterGameLog", "EnterGameLog", text);
// Report form (one "key: value" line each, then the stack after a "stack:" line):
//   kind: handled | uncaught | signal
//   app_id, user_id, time (UTC, ISO 8601), name, message
#include <string>
#include <vector>

namespace kz9::engine {

struct CrashReport {
    std::string path;
    std::string kind;
    std::string appId;
    std::string userId;
    std::string time;
    std::string name;
    std::string message;
    std::string stack;
};

class CrashReporter {
public:
    static void Init(const std::string& appId);
    static bool IsInit();
    static std::string AppId();
    static void SetUserId(const std::string& userId);
    static std::string UserId();

    // Uncaught C++ exceptions (terminate) and fatal signals (SEGV, BUS, FPE, ILL, ABRT) write a
    // report, then the process ends as it would have without the handler.
    static void EnableExceptionHandler();
    static void DisableExceptionHandler();
    static bool IsExceptionHandlerEnabled();

    // A handled exception. Returns the report's path; "" before Init, without a writable folder, or
    // when the file cannot be written (the failure goes to the console's error channel).
    static std::string ReportException(const std::string& name, const std::string& message,
                                       const std::string& stack);

    // The writable folder's "crash" folder; "" without a writable folder.
    static std::string CrashFolder();
    // Every report in the crash folder, oldest first.
    static std::vector<CrashReport> Reports();
    static CrashReport ParseReport(const std::string& path);

    // Forgets the app id and user id and removes the handlers (tests).
    static void Reset();
};

}  // namespace kz9::engine
