// Crash reports in the writable folder: handled exceptions, uncaught exceptions and fatal signals.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <stdexcept>
#include <thread>

#include "engine/crash/CrashReporter.h"
#include "engine/device/Device.h"
#include "support/EngineTest.h"

namespace kz9::engine {
namespace {

// The fixture supplies the data folder that reports are written into. Each test calls Init itself,
// because having no Init yet is one of the states tested.
class CrashReporterTest : public test::EngineTest {};

TEST_F(CrashReporterTest, HandledReportCarriesItsFieldsAndStack) {
    EXPECT_EQ(CrashReporter::ReportException("Early", "before init", "s"), "");  // nothing before Init
    CrashReporter::Init("d2c51e07f3");
    CrashReporter::SetUserId("user-9");
    // The text holds a colon and an empty line, which a reader of the report could take for a
    // field or for the end of a section.
    const std::string stack = "line one\nline two: with colon\n\nlast";
    std::string path = CrashReporter::ReportException("EnterGameLog", "multi\nline message", stack);
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(std::filesystem::path(path).parent_path(), dataDir() / "crash");

    // A report keeps the user id that was set when it was written: the first must still say user-9
    // after this change.
    CrashReporter::SetUserId("user-10");
    CrashReporter::ReportException("Second", "m", "");
    auto reports = CrashReporter::Reports();
    ASSERT_EQ(reports.size(), 2u);
    // Reports come back in the order they were written, oldest first.
    EXPECT_EQ(reports[0].path, path);
    EXPECT_EQ(reports[0].kind, "handled");
    EXPECT_EQ(reports[0].appId, "d2c51e07f3");
    EXPECT_EQ(reports[0].userId, "user-9");
    EXPECT_EQ(reports[0].name, "EnterGameLog");
    EXPECT_EQ(reports[0].message, "multi line message");  // one line per field
    // The stack keeps its line breaks, unlike the message, and comes back with a closing newline.
    EXPECT_EQ(reports[0].stack, stack + "\n");
    EXPECT_FALSE(reports[0].time.empty());
    EXPECT_EQ(reports[1].name, "Second");
    EXPECT_EQ(reports[1].userId, "user-10");
    // No temporary file is left behind.
    int files = 0;
    for (auto& e : std::filesystem::directory_iterator(dataDir() / "crash")) {
        EXPECT_EQ(e.path().extension(), ".txt");
        ++files;
    }
    EXPECT_EQ(files, 2);
}

TEST_F(CrashReporterTest, NoWritableFolderNoReport) {
    CrashReporter::Init("d2c51e07f3");
    // An empty data path stands for no writable folder. Reporting then returns an empty path, and
    // asking for the exception handler leaves it disabled.
    Device::Profile().dataPath.clear();
    EXPECT_EQ(CrashReporter::ReportException("n", "m", "s"), "");
    CrashReporter::EnableExceptionHandler();
    EXPECT_FALSE(CrashReporter::IsExceptionHandlerEnabled());
}

// The handler's report survives the process it was written by.
TEST_F(CrashReporterTest, UncaughtExceptionLeavesOneReport) {
    CrashReporter::Init("d2c51e07f3");
    CrashReporter::SetUserId("u1");
    // The fast style forks at the statement, so the child inherits the app id, user id and data
    // folder set above. The parent can then read the report the child wrote into that same folder.
    GTEST_FLAG_SET(death_test_style, "fast");
    EXPECT_DEATH(
        {
            CrashReporter::EnableExceptionHandler();
            // Escapes a thread's function: terminate with the exception active.
            std::thread([] { throw std::runtime_error("boom in frame"); }).join();
        },
        "");
    auto reports = CrashReporter::Reports();
    ASSERT_EQ(reports.size(), 1u);  // not a second one for the abort that follows
    EXPECT_EQ(reports[0].kind, "uncaught");
    EXPECT_EQ(reports[0].name, "std::runtime_error");
    EXPECT_EQ(reports[0].message, "boom in frame");
    EXPECT_EQ(reports[0].userId, "u1");
    EXPECT_FALSE(reports[0].stack.empty());
}

TEST_F(CrashReporterTest, FatalSignalLeavesAReport) {
    CrashReporter::Init("d2c51e07f3");
    CrashReporter::SetUserId("u2");
    GTEST_FLAG_SET(death_test_style, "fast");
    // The handler is enabled inside the death statement, so it is installed in the child and the
    // test process keeps its own.
    EXPECT_DEATH(
        {
            CrashReporter::EnableExceptionHandler();
            std::raise(SIGFPE);
        },
        "");
    auto reports = CrashReporter::Reports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].kind, "signal");
    EXPECT_EQ(reports[0].name, "SIGFPE");
    // SIGFPE has the number 8 on Linux; the message carries the number and the name field the
    // symbol.
    EXPECT_EQ(reports[0].message, "signal 8");
    EXPECT_EQ(reports[0].appId, "d2c51e07f3");
    EXPECT_EQ(reports[0].userId, "u2");
}

}  // namespace
}  // namespace kz9::engine
