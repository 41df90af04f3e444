// `kz9 script` prepares the host as `kz9 run` does: the data paths of --data and every value that
// comes from the build settings read after --settings.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/Kz9Command.h"
#include "support/TempDir.h"

#ifdef KZ9_EXE
namespace kz9::test {
namespace {

namespace fs = std::filesystem;

TEST(ScriptVerb, DataFolderGivesTheScriptsTheirPaths) {
    TempDir dir;
    dir.Write("paths.lua", R"(
        Engine.Debug.Log('out=' .. FirstUtil.OutDir)
        Engine.Debug.Log('tmp=' .. FirstUtil.OutTmpPath)
        FirstUtil.CreateDirectory(FirstUtil.OutDir)
        FirstUtil.WriteOutText(FirstUtil.OutDir .. 'probe.txt', 'here')
        Engine.Application.Quit(0)
    )");
    const fs::path data = dir / "data";
    auto r = RunKz9({"script", (dir / "paths.lua").string(), "--data", data.string()});
    ASSERT_EQ(r.code, 0) << r.out;
    EXPECT_NE(r.out.find("out=" + (data / "out/").string()), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("tmp=" + (data / "out_tmp/").string()), std::string::npos) << r.out;
    EXPECT_TRUE(fs::exists(data / "out" / "probe.txt"));
    EXPECT_FALSE(fs::exists("probe.txt"));
}

// One value of each kind: a text kept in a field from start-up (the event signing key), a number
// taken into a field (the XOR key), a value read once and cached (the secret key) and a number
// read at the call (the string XOR key, through SimpleStringXor).
TEST(ScriptVerb, SettingsFileIsInForceForEveryValue) {
    TempDir dir;
    dir.Write("other.conf",
              "telemetry.eventKey = 0123456789abcdef0123456789abcdef\n"
              "startup.xorKey = 9\n"
              "net.secretKey = OtherSecret1234\n"
              "startup.stringXorKey = 1\n");
    dir.Write("values.lua", R"(
        Engine.Debug.Log('eventKey=' .. NewerEventMgr.key)
        Engine.Debug.Log('xorKey=' .. FirstUtil.XorKey)
        Engine.Debug.Log('secret=' .. CryptoUtil.SecretKey)
        Engine.Debug.Log('xored=' .. FirstUtil.SimpleStringXor('ab'))
        Engine.Application.Quit(0)
    )");
    auto r = RunKz9({"script", (dir / "values.lua").string(), "--settings", (dir / "other.conf").string()});
    ASSERT_EQ(r.code, 0) << r.out;
    for (const char* line : {"eventKey=0123456789abcdef0123456789abcdef", "xorKey=9", "secret=OtherSecret1234",
                             "xored=`c"})
        EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
}

// The probe reads every script-visible name of the built host types as scripts do.
TEST(ScriptVerb, ProbeFindsEveryScriptVisibleName) {
    auto r = RunKz9({"script", std::string(KZ9_SOURCE_DIR) + "/tests/app/data/ScriptNames.lua"});
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_NE(r.out.find("missing: none"), std::string::npos) << r.out;
}

// Frames are paced as `kz9 run` paces them: eleven frames at 20 fps span at least ten frame slots of
// real time; --fps 0 runs them unthrottled with the game time of a 60 fps run.
TEST(ScriptVerb, FramesArePacedUnlessFpsIsZero) {
    TempDir dir;
    dir.Write("paced.lua", R"(
        function Update()
            if Engine.Time.frameCount == 11 then
                Engine.Debug.Log(string.format('real=%.3f dt=%.6f', Engine.Time.realtimeSinceStartup, Engine.Time.deltaTime))
                Engine.Application.Quit(0)
            end
        end
    )");
    auto paced = RunKz9({"script", (dir / "paced.lua").string(), "--fps", "20", "--frames", "100"});
    ASSERT_EQ(paced.code, 0) << paced.out;
    auto at = paced.out.find("real=");
    ASSERT_NE(at, std::string::npos) << paced.out;
    EXPECT_GE(std::stod(paced.out.substr(at + 5)), 0.45) << paced.out;

    auto unthrottled = RunKz9({"script", (dir / "paced.lua").string(), "--fps", "0"});
    ASSERT_EQ(unthrottled.code, 0) << unthrottled.out;
    EXPECT_NE(unthrottled.out.find("dt=0.016667"), std::string::npos) << unthrottled.out;
}

}  // namespace
}  // namespace kz9::test
#endif
