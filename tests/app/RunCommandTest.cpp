/*
 * Starts `kz9 run` as a real process on a minimal package and judges it by its exit code, its
 * output and the files it leaves. The fixture zips a folder holding just a version file and
 * supplies the common options, to which the tests add their own. Most tests go through a helper
 * that returns code and output together. The signal test needs the process id while the run is
 * still going, so it writes its own shell script and reads the log afterwards. The tests exist
 * only in builds that define KZ9_EXE.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <sys/wait.h>

#include "engine/audio/Recording.h"
#include "support/Kz9Command.h"
#include "support/TempDir.h"

#ifdef KZ9_EXE
namespace kz9::test {
namespace {



// GoogleTest makes a new fixture for each test, so each has its own temporary folder, package and
// data folder, and preferences or logs of one run cannot reach another.
class RunVerb : public ::testing::Test {
protected:
    TempDir dir;
    std::string package;
    void SetUp() override {
        dir.Write("pkg/assets/version.txt", "1.0.0");
        package = (dir / "game.apk").string();
        // The package is written next to pkg and not into it, so the archive cannot take itself
        // in.
        ZipFolder(dir / "pkg", package);
    }
    std::string Base() const { return "run --package " + package + " --data " + (dir / "data").string(); }
};

TEST_F(RunVerb, RunsTheExampleSceneThroughItsLifeMoments) {
    auto r = RunKz9Shell(Base() + " --example --frames 90 --fps 0");
    ASSERT_EQ(r.code, 0) << r.out;
    std::size_t last = 0;
    for (const char* moment : {"example: Awake", "example: OnEnable", "example: Start", "example: Update (first frame)",
                               "example: LateUpdate (first frame)", "example: OnApplicationQuit after 90 updates",
                               "example: OnDisable", "example: OnDestroy"}) {
        // Each search starts at the top of the output and finds the first occurrence. A moment
        // printed too early therefore yields a position before last and fails, which a search
        // starting from last would miss.
        auto at = r.out.find(moment);
        ASSERT_NE(at, std::string::npos) << moment << "\n" << r.out;
        EXPECT_GE(at, last) << moment << " out of order";
        last = at;
    }
    // SetUp creates no data folder, so the run itself must have made it along with the log folder
    // and the preferences file.
    EXPECT_TRUE(std::filesystem::is_directory(dir / "data" / "log"));
    EXPECT_TRUE(std::filesystem::exists(dir / "data" / "prefs.sqlite"));
}

TEST_F(RunVerb, AudioOutRecordsTheRunWithoutASoundDevice) {
    // The folder out does not exist yet; the run has to create it for the recording to be readable
    // below.
    auto wav = dir / "out" / "mix.wav";
    auto r = RunKz9Shell(Base() + " --example --frames 30 --fps 30 --audio-out " + wav.string());
    ASSERT_EQ(r.code, 0) << r.out;
    // Time in the file is the run's time: 30 frames at 30 a second.
    auto mix = engine::Recording::Read(wav);
    EXPECT_EQ(mix.rate, 48000);
    // 30 frames at 30 a second are 1 second; the tolerance accepts 0.5 to 1.5.
    EXPECT_NEAR(mix.seconds(), 1.0, 0.5);
    EXPECT_LT(mix.Rms(0, mix.seconds()), 1e-4);  // the example scene plays nothing
}

TEST_F(RunVerb, BadInputIsAClearError) {
    dir.Write("bad.conf", "engine.targetFps = 30\noops\n");
    struct Case {
        std::string args;
        std::string fragment;
    } cases[] = {
        {Base() + " --example --frames 1 --settings " + (dir / "bad.conf").string(), (dir / "bad.conf").string() + ":2:"},
        {"run --package " + (dir / "missing.apk").string() + " --data " + (dir / "d").string(), "missing.apk"},
        {Base() + " --frames 2 --seconds 1", "excludes"},
        {"run --data " + (dir / "d").string(), "--package"},
        {Base() + " --example --frames 1 --audio-out /proc/none/mix.wav", "/proc/none/mix.wav: cannot write the mix"},
    };
    for (auto& c : cases) {
        auto r = RunKz9Shell(c.args);
        EXPECT_NE(r.code, 0) << c.args;
        EXPECT_NE(r.out.find(c.fragment), std::string::npos) << c.args << "\n" << r.out;
    }
}

TEST_F(RunVerb, TerminationSignalQuitsCleanly) {
    // SIGTERM once the loop is running (the example has started); without it the run
    // would last a minute.
    std::string log = (dir / "run.log").string();
    // The run goes to the background with its output in the log, and the loop looks for the start
    // line every 0.05 seconds. After 200 tries, about 10 seconds, the signal is sent anyway, so a
    // run that never starts cannot hang the test. The script sits in single quotes, which is why
    // the grep pattern uses double ones.
    std::string cmd = "sh -c '" + std::string(KZ9_EXE) + " " + Base() + " --example --seconds 60 >" + log +
                      " 2>&1 & pid=$!; i=0; until grep -q \"example: Start\" " + log +
                      " || [ $i -ge 200 ]; do sleep 0.05; i=$((i+1)); done; kill -TERM $pid; wait $pid; echo exit=$?'";
    std::string out;
    FILE* p = ::popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    char buf[256];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    ::pclose(p);
    std::string runLog = ReadFile(dir / "run.log");
    // 143 is 128 + 15, the number of SIGTERM. The shell reports the same value for a process the
    // signal killed outright, so the code alone proves little; the quit and destroy lines below
    // show that the run shut down in order.
    EXPECT_NE(out.find("exit=143"), std::string::npos) << out << runLog;
    EXPECT_NE(runLog.find("example: OnApplicationQuit"), std::string::npos) << runLog;
    EXPECT_NE(runLog.find("example: OnDestroy"), std::string::npos) << runLog;
}

TEST_F(RunVerb, HelpListsTheOptions) {
    auto r = RunKz9Shell("run --help");
    EXPECT_EQ(r.code, 0);
    for (const char* opt : {"--package", "--data", "--device", "--settings", "--frames", "--seconds", "--fps", "--example"})
        EXPECT_NE(r.out.find(opt), std::string::npos) << opt;
}

}  // namespace
}  // namespace kz9::test
#endif
