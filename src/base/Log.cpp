/*
 * Sends messages to the console, filtered by the show-log flag or by LogLevel, and appends Debug
 * lines to a file per day. Each Debug call first runs the day-file check, which opens the file,
 * changes it when the date changes and removes old ones. The handle, date and length in the
 * file-level variables carry that state from call to call.
 */
#include "base/Log.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <ctime>
#include <filesystem>
#include <set>
#include <system_error>
#include <typeinfo>

#include "engine/console/Console.h"
#include "engine/core/StaticState.h"
#include "engine/device/Device.h"
#include "base/CompositeFormat.h"
#include "base/FirstUtilState.h"

namespace kz9 {
namespace {

namespace fs = std::filesystem;

// The day's open file: its date (yyyyMMdd), handle and current length.
std::string gFileDate;
std::FILE* gFile = nullptr;
std::int64_t gFileLength = 0;

std::tm LocalNow() {
    auto now = Log::Now ? Log::Now() : std::chrono::system_clock::now();
    std::time_t t = std::chrono::system_clock::to_time_t(now);
    std::tm tm{};
    localtime_r(&t, &tm);
    return tm;
}

std::string Format(const std::tm& tm, const char* pattern) {
    char buf[64];
    std::size_t n = std::strftime(buf, sizeof buf, pattern, &tm);
    return std::string(buf, n);
}

// mktime normalises a day number below 1, so 2 January less 3 days becomes 30 December of the year
// before.
std::string DayName(std::tm day, int daysBack) {
    day.tm_mday -= daysBack;
    day.tm_hour = 12;  // away from daylight-saving edges
    day.tm_isdst = -1;
    std::mktime(&day);
    return Format(day, "%Y%m%d");
}

void CloseFile() {
    if (gFile) std::fclose(gFile);
    gFile = nullptr;
    gFileLength = 0;
}

std::string DateTimeText() { return Format(LocalNow(), "%Y/%m/%d %H:%M:%S"); }

// With a count of 7, today and the six days before it stay. Other files named "20*.txt" go,
// including those dated after today.
void RemoveOldFiles(const std::tm& today) {
    std::set<std::string> keep;
    for (int i = 0; i < Log::LOG_FILE_COUNT; ++i) keep.insert(DayName(today, i));
    std::error_code ec;
    for (fs::directory_iterator it(Log::LOG_DIR.str(), ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code fileEc;
        if (!it->is_regular_file(fileEc)) continue;
        std::string name = it->path().filename().string();
        if (name.size() < 6 || name.compare(0, 2, "20") != 0 ||
            name.compare(name.size() - 4, 4, ".txt") != 0)
            continue;
        if (keep.count(name.substr(0, name.size() - 4))) continue;
        fs::remove(it->path(), fileEc);  // a file that cannot go stays; the next day tries again
    }
}

std::string TrimEnd(std::string s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.pop_back();
    return s;
}

}  // namespace

void Log::OpenDayFile() {
    if (!FirstUtilState::IsShowLog) return;
    if (LOG_DIR.empty()) {
        // Without a writable folder there is nowhere to keep files: console only, not the working folder.
        if (engine::Device::Profile().dataPath.empty()) return;
        LOG_DIR = FirstUtilState::DataPath("log");
    }
    if (LOG_FILE_COUNT <= 0) return;
    std::tm today = LocalNow();
    std::string date = Format(today, "%Y%m%d");
    // Testing the handle as well as the date makes a failed open try again on the next call,
    // although gFileDate is already set.
    if (date == gFileDate && gFile) return;
    // Creating the folder may log its own failure through Debug: do not come back here for it.
    static bool opening = false;
    if (opening) return;
    struct Guard {
        Guard() { opening = true; }
        ~Guard() { opening = false; }
    } guard;
    CloseFile();
    gFileDate = date;
    FirstUtilState::CreateDirectory(LOG_DIR);
    std::string path = (fs::path(LOG_DIR.str()) / (date + ".txt")).string();
    gFile = std::fopen(path.c_str(), "ab");
    if (!gFile) return;  // console output goes on; the next line tries again
    // Measuring the existing file makes the size limit cover the whole day, even when the program
    // is started several times.
    std::fseek(gFile, 0, SEEK_END);
    gFileLength = std::ftell(gFile);
    RemoveOldFiles(today);
}

void Log::Debug(const std::string& message, const std::vector<std::string>& args) {
    OpenDayFile();
    // While a file is still open, lines go on to it and to the console even after the flag is
    // turned off.
    if (!FirstUtilState::IsShowLog && !gFile) return;
    // Without arguments the message skips formatting, so literal braces such as "{{" stay
    // untouched.
    std::string text = args.empty() ? message : CompositeFormat(message, args);
    std::string line = Format(LocalNow(), "%H:%M:%S\t#") + TrimEnd(std::move(text));
    engine::Console::Info(line);
    // The limit is tested before the write, so the line that crosses it is still written whole;
    // later ones that day reach only the console.
    if (gFile && gFileLength < LOG_FILE_MAXSIZE) {
        line += '\n';
        if (std::fwrite(line.data(), 1, line.size(), gFile) == line.size() && std::fflush(gFile) == 0)
            gFileLength += static_cast<std::int64_t>(line.size());
    }
}

void Log::Warn(const std::string& message) {
    if (FirstUtilState::IsShowLog) engine::Console::Warning(DateTimeText() + "\t\t\t\t#" + message);
}

void Log::Record(const std::string& message) {
    // LogLevel is a threshold: at 10 this call falls silent while Exception and Error still print.
    // Debug, Warn and ErrorDebug do not look at it.
    if (LogLevel <= RECORD) engine::Console::Info(DateTimeText() + "\t\t\t\t#" + message);
}

void Log::ErrorDebug(const std::string& message) {
    if (FirstUtilState::IsShowLog) engine::Console::Error(message);
}

void Log::Error(const std::string& message) {
    if (LogLevel <= ERROR) engine::Console::Error(message);
}

void Log::Exception(const std::exception& e) {
    // No stack is at hand here, so the exception's runtime type name takes its place.
    Exception(e.what(), typeid(e).name());
}

void Log::Exception(const std::string& text, const std::string& stack) {
    if (LogLevel <= EXCEPTION) engine::Console::Exception(text, stack);
}

bool Log::IsDevelopmentBuild() { return engine::Device::Profile().developmentBuild; }

std::string Log::OpenFileDate() { return gFile ? gFileDate : std::string(); }

void Log::Flush() {
    // fflush has to come first, because fsync only covers data that has already left the stdio
    // buffer.
    if (gFile && std::fflush(gFile) == 0) ::fsync(::fileno(gFile));
}

void Log::ResetStatics() {
    // Closing also zeroes the length. With LOG_DIR cleared below, the next Debug line works out
    // the folder again from the current device profile.
    CloseFile();
    gFileDate.clear();
    LogLevel = 5;
    RecordLevel = 9;
    LOG_FILE_COUNT = 7;
    LOG_FILE_MAXSIZE = 10485760;
    LOG_DIR.clear();
    Now = nullptr;
}

KZ9_STATIC_RESET(Log) { Log::ResetStatics(); }

}  // namespace kz9
