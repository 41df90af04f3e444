// The kz9 verbs of the binding layer, run as a user would: `kz9 script` and `kz9 lua-api`.
#ifdef KZ9_EXE
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "support/Kz9Command.h"
#include "support/TempDir.h"

namespace {



void Write(const std::filesystem::path& p, const std::string& text) {
    // Makes the missing directories first, because opening a file stream does not create them.
    std::filesystem::create_directories(p.parent_path());
    // The stream is a temporary and closes at the end of the statement, so the text is on disk
    // before the command that reads it starts.
    std::ofstream(p) << text;
}

TEST(LuaCommandsTest, ScriptRunsFramesUntilQuitOrTheLimit) {
    kz9::test::TempDir dir;
    // The module name 'util.math' maps to util/math.lua next to the main script, with the dot as
    // directory separator.
    Write(dir / "game" / "util" / "math.lua", "return { twice = function(v) return v * 2 end }");
    // The fourth Update logs "twice 8" and quits with code 3. The quit hook then reports n as 4,
    // which shows that no further Update ran after the request.
    Write(dir / "game" / "main.lua", R"(
        local m = require 'util.math'
        local n = 0
        function Update() n = n + 1; if n == 4 then Engine.Debug.Log('twice ' .. m.twice(n)); Engine.Application.Quit(3) end end
        function OnApplicationQuit() Engine.Debug.Log('quit after ' .. n) end
    )");
    // This script never quits, so only the frame limit can end it; the hook has to run in that
    // case as well.
    Write(dir / "game" / "forever.lua", "frames = 0; function Update() frames = frames + 1 end "
                                        "function OnApplicationQuit() Engine.Debug.Log('ran ' .. frames) end");
    auto quit = kz9::test::RunKz9Shell("script " + (dir / "game" / "main.lua").string() + " --data " + (dir / "data").string());
    EXPECT_EQ(quit.code, 3) << quit.out;
    EXPECT_NE(quit.out.find("twice 8"), std::string::npos) << quit.out;
    EXPECT_NE(quit.out.find("quit after 4"), std::string::npos) << quit.out;
    // A limit of 7 means exactly seven Update calls, and reaching it counts as success with code
    // 0.
    auto limited = kz9::test::RunKz9Shell("script " + (dir / "game" / "forever.lua").string() + " --frames 7");
    EXPECT_EQ(limited.code, 0) << limited.out;
    EXPECT_NE(limited.out.find("ran 7"), std::string::npos) << limited.out;
}

TEST(LuaCommandsTest, ScriptErrorPrintsFileLineAndTracebackAndFails) {
    kz9::test::TempDir dir;
    struct Case {
        const char* name;
        const char* text;
        const char* fragment;
    };
    // The errors arise at three points: inside Update on a frame, while compiling, and in a host
    // call made as the file loads. Each must end the command with code 1 and print a traceback,
    // even the syntax error.
    const Case cases[] = {
        {"update.lua", "local function bad() local t = nil; return t.x end\nfunction Update() bad() end",
         "update.lua:1: attempt to index a nil value"},
        {"syntax.lua", "local = 1", "syntax.lua:1:"},
        {"host.lua", "Engine.Transform.SetParent(1)", "Engine.Transform.SetParent: no overload takes (number)"},
    };
    for (const Case& c : cases) {
        Write(dir / c.name, c.text);
        // The frame limit keeps the run finite should an error fail to stop it.
        auto r = kz9::test::RunKz9Shell("script " + (dir / c.name).string() + " --frames 3");
        EXPECT_EQ(r.code, 1) << r.out;
        EXPECT_NE(r.out.find(c.fragment), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("stack traceback:"), std::string::npos) << r.out;
    }
    // A script file that does not exist gives 2, which tells it apart from a script that failed
    // with 1.
    EXPECT_EQ(kz9::test::RunKz9Shell("script " + (dir / "absent.lua").string()).code, 2);
}

TEST(LuaCommandsTest, CheckedInApiListingMatchesTheExports) {
    auto r = kz9::test::RunKz9Shell("lua-api");
    ASSERT_EQ(r.code, 0) << r.out;
    // These two lines prove the listing has real content before it is compared as a whole.
    EXPECT_NE(r.out.find("class Engine.GameObject : Engine.Object"), std::string::npos);
    EXPECT_NE(r.out.find("  static field LuaDic: Dictionary<string,Engine.TextAsset>"), std::string::npos);
    // Binary mode keeps the bytes as they are. If the file cannot be opened the text stays empty
    // and the comparison below fails.
    std::ifstream in(std::string(KZ9_SOURCE_DIR) + "/docs/lua-api.txt", std::ios::binary);
    std::stringstream doc;
    doc << in.rdbuf();
    // Comparing inside EXPECT_TRUE keeps both long listings out of the failure output, leaving
    // just the hint on how to refresh.
    EXPECT_TRUE(doc.str() == r.out)
        << "docs/lua-api.txt is out of date with the exports; refresh it with\n"
           "  cmake --build build -j3 --target kz9 && build/kz9 lua-api --out docs/lua-api.txt";
}

}  // namespace
#endif
