/*
 * Writes crash reports as small text files in a "crash" folder under the device's data path, and
 * reads them back. Handled exceptions and std::terminate share WriteReport, which may allocate and
 * lock. Fatal signals take a separate path that uses raw system calls and reads only the fixed
 * buffers in g_signal. Those buffers are therefore refreshed whenever an id changes and filled
 * before the handlers are installed. Both paths write the same keys, so ParseReport can read
 * either kind.
 */
#include "engine/crash/CrashReporter.h"

#include <cxxabi.h>
#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>

#include "engine/console/Console.h"
#include "engine/core/StaticState.h"
#include "engine/device/Device.h"

namespace fs = std::filesystem;

namespace kz9::engine {
namespace {

// The position in this array is also the index into g_previousActions, so install, restore and
// disable must walk it the same way.
constexpr std::array<int, 5> kFatalSignals{SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

// Built on first use, so it also works when called during static initialization. It guards the two
// id strings and g_init, and it is not recursive.
std::mutex& Mutex() {
    static std::mutex m;
    return m;
}
// Returns the string itself, so callers hold Mutex() while they use the reference.
std::string& AppIdText() {
    static std::string s;
    return s;
}
std::string& UserIdText() {
    static std::string s;
    return s;
}
bool g_init = false;
// Keeps report names apart when one process writes several within the same millisecond.
std::atomic<unsigned> g_sequence{0};

// What a signal handler may read: fixed buffers filled outside signal context.
struct SignalState {
    char folder[4096] = {};
    char appId[256] = {};
    char userId[256] = {};
};
// The signal handler reads this without taking Mutex(), because the interrupted thread might
// already hold it and the process would then hang.
SignalState g_signal;
std::atomic<bool> g_enabled{false};
// Set once OnTerminate has written its report, so that the SIGABRT that follows does not produce a
// second one.
std::atomic<bool> g_terminateReported{false};
std::terminate_handler g_previousTerminate = nullptr;
// What was installed before us, saved so that it can be put back.
struct sigaction g_previousActions[kFatalSignals.size()];

// Cuts long text to fit and always terminates it: 300 characters into a 256-byte buffer leave 255
// and the null. The size must be at least 1, or size - 1 wraps around.
void CopyBounded(char* dst, std::size_t size, const std::string& src) {
    std::size_t n = std::min(size - 1, src.size());
    std::memcpy(dst, src.data(), n);
    dst[n] = '\0';
}

std::string UtcNowText() {
    auto now = std::chrono::system_clock::now();
    std::time_t t = std::chrono::system_clock::to_time_t(now);
    std::tm tm{};
    // gmtime_r fills our own struct, whereas gmtime shares one static buffer between threads.
    gmtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return buf;
}

long long UnixMillis() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// "<unix ms, 13 digits>-<pid>-<sequence>-<kind>.txt": names sort oldest first.
std::string ReportName(const char* kind) {
    // For process 42 and sequence 3 this gives, for example,
    // "1700000000000-42-000003-handled.txt". The zero padding is what makes text order match time
    // order.
    char buf[96];
    std::snprintf(buf, sizeof buf, "%013lld-%d-%06u-%s.txt", UnixMillis(), static_cast<int>(::getpid()),
                  g_sequence.fetch_add(1), kind);
    return buf;
}

// Holds at most 64 frames. backtrace_symbols returns one malloc'd block, so only the outer pointer
// is freed; if it returns null, the stack text is empty.
std::string CurrentStack() {
    void* frames[64];
    int n = ::backtrace(frames, 64);
    std::unique_ptr<char*, decltype(&std::free)> symbols(::backtrace_symbols(frames, n), &std::free);
    std::string out;
    for (int i = 0; symbols && i < n; ++i) out.append(symbols.get()[i]).push_back('\n');
    return out;
}

std::string FormatReport(const char* kind, const std::string& name, const std::string& message,
                         const std::string& stack) {
    std::string app, user;
    {
        // Held just long enough to copy the ids, so formatting runs without the lock.
        std::lock_guard lock(Mutex());
        app = AppIdText();
        user = UserIdText();
    }
    std::ostringstream os;
    // Values stay on one line so a reader can split at the first ": ".
    auto line = [&](const char* key, std::string value) {
        std::replace(value.begin(), value.end(), '\n', ' ');
        std::replace(value.begin(), value.end(), '\r', ' ');
        os << key << ": " << value << '\n';
    };
    line("kind", kind);
    line("app_id", app);
    line("user_id", user);
    line("time", UtcNowText());
    line("name", name);
    line("message", message);
    // The stack has to come last, since the parser takes everything after this line as stack text.
    os << "stack:\n" << stack;
    if (!stack.empty() && stack.back() != '\n') os << '\n';
    return os.str();
}

// Returns the path of the finished report, or an empty string when there is no folder or the write
// fails. The text goes to a ".tmp" file that is renamed at the end, and Reports() only lists
// ".txt", so it does not pick up a half-written file.
std::string WriteReport(const char* kind, const std::string& name, const std::string& message,
                        const std::string& stack) {
    std::string folder = CrashReporter::CrashFolder();
    if (folder.empty()) return {};
    std::string text = FormatReport(kind, name, message, stack);
    std::error_code ec;
    // An error here is not tested, because opening the file below then fails and is reported.
    fs::create_directories(folder, ec);
    fs::path target = fs::path(folder) / ReportName(kind);
    fs::path tmp = target;
    tmp += ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        // Closing flushes the buffer, so a late write error shows in the stream state tested next.
        out.close();
        if (!out) {
            fs::remove(tmp, ec);
            Console::Error("CrashReporter: cannot write the report " + target.string());
            return {};
        }
    }
    fs::rename(tmp, target, ec);
    if (ec) {
        fs::remove(tmp, ec);
        Console::Error("CrashReporter: cannot write the report " + target.string());
        return {};
    }
    return target.string();
}

// ---- signal context: only async-signal-safe calls below ----

void WriteAll(int fd, const char* s, std::size_t n) {
    // write may take only part of the data: if 60 of 100 bytes go out, the next pass sends the
    // other 40. On an error or zero the rest is dropped.
    while (n > 0) {
        ssize_t w = ::write(fd, s, n);
        if (w <= 0) return;
        s += w;
        n -= static_cast<std::size_t>(w);
    }
}
void WriteText(int fd, const char* s) { WriteAll(fd, s, std::strlen(s)); }

// Stands in for snprintf, which is not async-signal-safe. Digits are collected in reverse and
// copied back: 45 with minDigits 4 is stored as 5, 4, 0, 0 and comes out as "0045". It returns the
// new end and writes no null, so the caller terminates the text.
char* AppendDecimal(char* p, unsigned long long v, int minDigits) {
    char tmp[24];
    int n = 0;
    do {
        tmp[n++] = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v > 0);
    while (n < minDigits) tmp[n++] = '0';
    while (n > 0) *p++ = tmp[--n];
    return p;
}

const char* SignalName(int sig) {
    switch (sig) {
    case SIGSEGV: return "SIGSEGV";
    case SIGBUS: return "SIGBUS";
    case SIGFPE: return "SIGFPE";
    case SIGILL: return "SIGILL";
    case SIGABRT: return "SIGABRT";
    default: return "SIGNAL";
    }
}

void RestoreSignal(int sig) {
    for (std::size_t i = 0; i < kFatalSignals.size(); ++i)
        if (kFatalSignals[i] == sig) ::sigaction(sig, &g_previousActions[i], nullptr);
}

// Builds the path and the report on the stack, without heap or locks. The signal is blocked while
// its handler runs, so the raise at the end takes effect on return and reaches the action that
// RestoreSignal put back.
void OnFatalSignal(int sig) {
    if (!(sig == SIGABRT && g_terminateReported.load())) {
        timespec ts{};
        ::clock_gettime(CLOCK_REALTIME, &ts);
        // Room for the longest folder text plus the separators, both numbers and the suffix.
        char path[4096 + 96];
        std::size_t len = std::strlen(g_signal.folder);
        std::memcpy(path, g_signal.folder, len);
        char* p = path + len;
        *p++ = '/';
        // Seconds and nanoseconds become milliseconds: 1700000000 s and 250000000 ns give
        // 1700000000250. The 13 digits match ReportName, so both kinds of file sort together.
        p = AppendDecimal(p, static_cast<unsigned long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000, 13);
        *p++ = '-';
        p = AppendDecimal(p, static_cast<unsigned long long>(::getpid()), 1);
        const char suffix[] = "-signal.txt";
        // sizeof counts the closing null, so this copy also terminates the path.
        std::memcpy(p, suffix, sizeof suffix);
        int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd >= 0) {
            char num[24];
            WriteText(fd, "kind: signal\napp_id: ");
            WriteText(fd, g_signal.appId);
            WriteText(fd, "\nuser_id: ");
            WriteText(fd, g_signal.userId);
            // The time here is plain Unix seconds, while FormatReport writes a calendar date, so
            // readers of the time field meet both forms.
            WriteText(fd, "\ntime: ");
            *AppendDecimal(num, static_cast<unsigned long long>(ts.tv_sec), 1) = '\0';
            WriteText(fd, num);
            WriteText(fd, "\nname: ");
            WriteText(fd, SignalName(sig));
            WriteText(fd, "\nmessage: signal ");
            *AppendDecimal(num, static_cast<unsigned long long>(sig), 1) = '\0';
            WriteText(fd, num);
            WriteText(fd, "\nstack:\n");
            void* frames[64];
            // EnableExceptionHandler has already called backtrace once, so the library it loads is
            // in place by now. The symbols go straight to the file, without malloc.
            int n = ::backtrace(frames, 64);
            ::backtrace_symbols_fd(frames, n, fd);
            ::close(fd);
        }
    }
    // Let the process end the way it would have without us.
    RestoreSignal(sig);
    ::raise(sig);
}

// Runs in normal context, so it can use WriteReport. The two default texts remain when terminate
// was called with no exception in flight.
void OnTerminate() {
    std::string name = "std::terminate";
    std::string message = "terminate called without an active exception";
    if (auto ep = std::current_exception()) {
        if (auto* type = abi::__cxa_current_exception_type()) {
            int status = 0;
            std::unique_ptr<char, decltype(&std::free)> demangled(
                abi::__cxa_demangle(type->name(), nullptr, nullptr, &status), &std::free);
            // Falls back to the mangled name when demangling fails.
            name = status == 0 && demangled ? demangled.get() : type->name();
        }
        try {
            // Rethrowing is the way to reach what(). A thrown int, for instance, has none, but its
            // type is already in name.
            std::rethrow_exception(ep);
        } catch (const std::exception& e) {
            message = e.what();
        } catch (...) {
            message = "unknown exception";
        }
    }
    WriteReport("uncaught", name, message, CurrentStack());
    // Set after the write, so an abort during WriteReport still gets a signal report.
    g_terminateReported = true;
    if (g_previousTerminate) g_previousTerminate();
    // A terminate handler must not return, so this covers a previous handler that does.
    std::abort();
}

// Takes Mutex() itself, so callers must have released it; that is why Init, SetUserId and Reset
// lock in an inner block.
void RefreshSignalState() {
    std::lock_guard lock(Mutex());
    CopyBounded(g_signal.appId, sizeof g_signal.appId, AppIdText());
    CopyBounded(g_signal.userId, sizeof g_signal.userId, UserIdText());
}

}  // namespace

void CrashReporter::Init(const std::string& appId) {
    {
        std::lock_guard lock(Mutex());
        AppIdText() = appId;
        g_init = true;
    }
    RefreshSignalState();
}

bool CrashReporter::IsInit() {
    std::lock_guard lock(Mutex());
    return g_init;
}

std::string CrashReporter::AppId() {
    std::lock_guard lock(Mutex());
    return AppIdText();
}

void CrashReporter::SetUserId(const std::string& userId) {
    {
        std::lock_guard lock(Mutex());
        UserIdText() = userId;
    }
    RefreshSignalState();
}

std::string CrashReporter::UserId() {
    std::lock_guard lock(Mutex());
    return UserIdText();
}

// An empty data path gives an empty result, which callers take as "reports are off".
std::string CrashReporter::CrashFolder() {
    const std::string& data = Device::Profile().dataPath;
    if (data.empty()) return {};
    return (fs::path(data) / "crash").string();
}

void CrashReporter::EnableExceptionHandler() {
    std::string folder = CrashFolder();
    if (folder.empty()) {
        Console::Warning("CrashReporter: no writable folder, crash reports are off");
        return;
    }
    std::error_code ec;
    fs::create_directories(folder, ec);
    // Has to be filled before the handlers go in, as the signal path cannot ask for the folder
    // itself.
    CopyBounded(g_signal.folder, sizeof g_signal.folder, folder);
    RefreshSignalState();
    // A repeated call only refreshes the buffers. Installing twice would save our own handlers as
    // the previous ones, and OnTerminate would then call itself.
    if (g_enabled.exchange(true)) return;
    // The first backtrace loads the unwinder; do it here rather than inside a signal handler.
    void* frames[4];
    ::backtrace(frames, 4);
    g_previousTerminate = std::set_terminate(&OnTerminate);
    struct sigaction sa{};
    sa.sa_handler = &OnFatalSignal;
    sigemptyset(&sa.sa_mask);
    // The default action returns as soon as the handler is entered, so a second fault of the same
    // kind inside it ends the process instead of recursing.
    sa.sa_flags = SA_RESETHAND;
    for (std::size_t i = 0; i < kFatalSignals.size(); ++i) ::sigaction(kFatalSignals[i], &sa, &g_previousActions[i]);
}

// Does nothing unless enabled, so the saved handlers are restored once per enable.
void CrashReporter::DisableExceptionHandler() {
    if (!g_enabled.exchange(false)) return;
    std::set_terminate(g_previousTerminate);
    g_previousTerminate = nullptr;
    for (std::size_t i = 0; i < kFatalSignals.size(); ++i) ::sigaction(kFatalSignals[i], &g_previousActions[i], nullptr);
}

bool CrashReporter::IsExceptionHandlerEnabled() { return g_enabled.load(); }

// Needs Init first, otherwise nothing is written and the result is empty. The terminate and signal
// handlers make no such test.
std::string CrashReporter::ReportException(const std::string& name, const std::string& message,
                                           const std::string& stack) {
    if (!IsInit()) return {};
    return WriteReport("handled", name, message, stack);
}

// Header lines may come in any order, and unknown keys are ignored. If the file cannot be opened,
// only path is filled.
CrashReport CrashReporter::ParseReport(const std::string& path) {
    CrashReport r;
    r.path = path;
    std::ifstream in(path, std::ios::binary);
    std::string line;
    bool inStack = false;
    while (std::getline(in, line)) {
        if (inStack) {
            r.stack += line;
            r.stack += '\n';
            continue;
        }
        if (line == "stack:") {
            inStack = true;
            continue;
        }
        // Splits at the first ": " only, so "message: a: b" gives the value "a: b". A line without
        // the separator becomes a key with an empty value.
        auto colon = line.find(": ");
        std::string key = line.substr(0, colon);
        std::string value = colon == std::string::npos ? std::string() : line.substr(colon + 2);
        if (key == "kind") r.kind = value;
        else if (key == "app_id") r.appId = value;
        else if (key == "user_id") r.userId = value;
        else if (key == "time") r.time = value;
        else if (key == "name") r.name = value;
        else if (key == "message") r.message = value;
    }
    return r;
}

std::vector<CrashReport> CrashReporter::Reports() {
    std::vector<std::string> paths;
    std::string folder = CrashFolder();
    std::error_code ec;
    if (!folder.empty() && fs::is_directory(folder, ec)) {
        for (const auto& e : fs::directory_iterator(folder, ec))
            if (e.is_regular_file() && e.path().extension() == ".txt") paths.push_back(e.path().string());
    }
    // Directory order is unspecified; sorting by name puts the oldest first, thanks to the time
    // prefix.
    std::sort(paths.begin(), paths.end());
    std::vector<CrashReport> out;
    for (const auto& p : paths) out.push_back(ParseReport(p));
    return out;
}

// Handlers come off before the ids are cleared. g_sequence keeps counting, so later reports do not
// reuse a number.
void CrashReporter::Reset() {
    DisableExceptionHandler();
    g_terminateReported = false;
    {
        std::lock_guard lock(Mutex());
        AppIdText().clear();
        UserIdText().clear();
        g_init = false;
    }
    // Empties the ids in the signal buffers as well.
    RefreshSignalState();
}

KZ9_STATIC_RESET(CrashReporter) { CrashReporter::Reset(); }

}  // namespace kz9::engine
