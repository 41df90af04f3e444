/*
 * Drives the static Log class with a clock the tests control and checks what lands in the day file
 * and what lands on the console. The fixture points Log::Now at its own `now`, so assigning that
 * field moves the logger to another second or day without waiting. Day and DayName build times and
 * file names through local time, which keeps the expectations independent of the machine's time
 * zone. Log's level, folder and file limits are static, so a test that needs other values sets
 * them before the call that should obey them.
 */
#include "base/Log.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/console/Console.h"
#include "startup/StartupFilesFixture.h"

namespace kz9::test {
namespace {

namespace fs = std::filesystem;
using engine::LogChannel;
using Clock = std::chrono::system_clock;

// Local noon of day `offset` after 2026-12-22, and its file name.
Clock::time_point Day(int offset, int hour = 12, int minute = 0, int second = 0) {
    std::tm tm{};
    tm.tm_year = 2026 - 1900;
    tm.tm_mon = 11;
    // mktime normalises a day outside the month, so offsets may cross a boundary: offset 10 asks
    // for 32 December and gets 1 January 2027.
    tm.tm_mday = 22 + offset;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    // -1 lets mktime work out daylight saving for that date; a fixed value could move the hour by
    // one.
    tm.tm_isdst = -1;
    return Clock::from_time_t(std::mktime(&tm));
}

std::string DayName(int offset) {
    std::time_t t = Clock::to_time_t(Day(offset));
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[16];
    std::strftime(buf, sizeof buf, "%Y%m%d", &tm);
    return buf;
}

std::vector<std::string> Files(const fs::path& folder) {
    std::vector<std::string> names;
    for (auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
    // directory_iterator gives no fixed order, so the names are sorted before vectors are
    // compared.
    std::sort(names.begin(), names.end());
    return names;
}

class LogTest : public StartupFilesTest {
protected:
    void SetUp() override {
        StartupFilesTest::SetUp();
        // Single digits in hour, minute and second show that the stamp is zero-padded.
        now = Day(0, 9, 5, 7);
        Log::Now = [this] { return now; };
    }
    fs::path LogDir() const { return dir / "log"; }
    Clock::time_point now;
};

TEST_F(LogTest, DebugWritesTimedLinesToTheDaysFileAndTheConsole) {
    Log::Debug("hello {0} and {1}  \t", {"a", "b"});
    Log::Debug("second");
    EXPECT_EQ(ReadFile(LogDir() / (DayName(0) + ".txt")), "09:05:07\t#hello a and b\n09:05:07\t#second\n");
    EXPECT_TRUE(engine::Console::Contains(LogChannel::Info, "09:05:07\t#hello a and b"));
    EXPECT_EQ(Log::LOG_DIR, (dir / "log").string());
}

TEST_F(LogTest, DateChangeRollsOverToANewFile) {
    Log::Debug("day one");
    now = Day(1, 0, 0, 1);
    Log::Debug("day two");
    EXPECT_EQ(ReadFile(LogDir() / (DayName(0) + ".txt")), "09:05:07\t#day one\n");
    EXPECT_EQ(ReadFile(LogDir() / (DayName(1) + ".txt")), "00:00:01\t#day two\n");
    EXPECT_EQ(Log::OpenFileDate(), DayName(1));
}

TEST_F(LogTest, SevenDaysAreKeptAndOtherFilesAreNeverTouched) {
    fs::create_directories(LogDir());
    // Seven old days, 20261215 to 20261221; today's file makes eight, so the oldest has to go.
    for (int d = -7; d <= -1; ++d) dir.Write("log/" + DayName(d) + ".txt", "old");
    for (const char* other : {"crash.txt", "19991231.txt", "20x.log", "notes20.txt"}) dir.Write(std::string("log/") + other, "keep");
    fs::create_directories(LogDir() / "20990101.txt");  // a folder, not a file

    Log::Debug("eighth day");
    std::vector<std::string> expected{"19991231.txt", "20990101.txt", "20x.log", "crash.txt", "notes20.txt"};
    for (int d = -6; d <= 0; ++d) expected.push_back(DayName(d) + ".txt");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Files(LogDir()), expected);
    EXPECT_FALSE(fs::exists(LogDir() / (DayName(-7) + ".txt")));
}

TEST_F(LogTest, ADayStopsGrowingAtTenMebibytes) {
    fs::create_directories(LogDir());
    auto full = LogDir() / (DayName(0) + ".txt");
    dir.Write("log/" + DayName(0) + ".txt", "first\n");
    // resize_file fills up with zero bytes, reaching the cap without writing that much text.
    fs::resize_file(full, Log::LOG_FILE_MAXSIZE);
    Log::Debug("dropped from the file");
    EXPECT_EQ(fs::file_size(full), static_cast<std::uintmax_t>(Log::LOG_FILE_MAXSIZE));
    EXPECT_EQ(ReadFile(full).substr(0, 6), "first\n");
    EXPECT_TRUE(engine::Console::Contains(LogChannel::Info, "dropped from the file"));

    // One byte below the cap the line still goes in whole.
    now = Day(1);
    dir.Write("log/" + DayName(1) + ".txt", "");
    fs::resize_file(LogDir() / (DayName(1) + ".txt"), Log::LOG_FILE_MAXSIZE - 1);
    Log::Debug("last line");
    // The cap is tested against the size before the write: the 20-byte line starts at cap minus 1
    // and ends at cap plus 19.
    EXPECT_EQ(fs::file_size(LogDir() / (DayName(1) + ".txt")),
              static_cast<std::uintmax_t>(Log::LOG_FILE_MAXSIZE - 1 + std::string("12:00:00\t#last line\n").size()));
}

TEST_F(LogTest, LoggingOffWritesNothingButErrorsStillReachTheConsole) {
    FirstUtil::IsShowLog = false;
    Log::Debug("quiet");
    Log::Warn("quiet");
    Log::ErrorDebug("quiet");
    // The folder is absent too: a muted call stops before creating it.
    EXPECT_FALSE(fs::exists(LogDir()));
    EXPECT_TRUE(engine::Console::Lines().empty());

    Log::Error("loud");
    EXPECT_TRUE(engine::Console::Contains(LogChannel::Error, "loud"));
}

TEST_F(LogTest, LevelsGateTheirChannels) {
    // The rows straddle each limit: Record still writes at 9 and stops at 10, Exception stops at
    // 11, Error at 12.
    struct Case {
        int level;
        bool record, exception, error;
    } cases[] = {{5, true, true, true}, {9, true, true, true}, {10, false, true, true},
                 {11, false, false, true}, {12, false, false, false}};
    for (const auto& c : cases) {
        engine::Console::Clear();
        Log::LogLevel = c.level;
        Log::Record("r");
        Log::Exception(std::runtime_error("x"));
        Log::Error("e");
        EXPECT_EQ(engine::Console::Contains(LogChannel::Info, "\t\t\t\t#r"), c.record) << c.level;
        EXPECT_EQ(!engine::Console::Lines(LogChannel::Exception).empty(), c.exception) << c.level;
        EXPECT_EQ(engine::Console::Contains(LogChannel::Error, "e"), c.error) << c.level;
    }
    Log::LogLevel = 5;
    Log::Warn("w");
    EXPECT_TRUE(engine::Console::Contains(LogChannel::Warning, "2026/12/22 09:05:07\t\t\t\t#w"));
}

TEST_F(LogTest, NoFileWhenTheFolderCannotBeMadeOrNoDaysAreKept) {
    dir.Write("log", "a file where the folder should be");
    Log::Debug("console only");
    EXPECT_TRUE(engine::Console::Contains(LogChannel::Info, "console only"));
    EXPECT_EQ(Log::OpenFileDate(), "");

    Log::ResetStatics();
    // Set after the reset, so the second half runs on the fixture's clock whatever the reset did
    // to it.
    Log::Now = [this] { return now; };
    Log::LOG_DIR = (dir / "log2").string();
    Log::LOG_FILE_COUNT = 0;
    Log::Debug("no days");
    EXPECT_FALSE(fs::exists(dir / "log2"));
}

}  // namespace
}  // namespace kz9::test
