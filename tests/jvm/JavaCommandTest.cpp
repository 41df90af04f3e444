// `kz9 script --java` as a user runs it: the JVM starts on the jar of java.classPath (the one built
// beside kz9), the game's activity answers the script; without --java the call logs its failure.
#ifdef KZ9_EXE
#include <gtest/gtest.h>

#include <fstream>

#include "support/Kz9Command.h"
#include "support/TempDir.h"

namespace {

TEST(JavaCommandTest, ScriptWithJavaGetsTheActivitysAnswerAndWithoutItTheFailureIsLogged) {
    kz9::test::TempDir dir;
    const auto script = dir / "android.lua";
    std::ofstream(script) << R"(
        function AndroidCallBack(p) Engine.Debug.Log('answer ' .. p); Engine.Application.Quit(0) end
        AndroidFunc.Call('hello')
    )";
    auto with = kz9::test::RunKz9Shell("script " + script.string() + " --java --frames 200000 --fps 0");
    EXPECT_EQ(with.code, 0) << with.out;
    EXPECT_NE(with.out.find(R"(answer {"method":"CallAndroidFunc","param":"hello"})"), std::string::npos) << with.out;

    auto without = kz9::test::RunKz9Shell("script " + script.string() + " --frames 3");
    EXPECT_NE(without.out.find("the Java VM is off"), std::string::npos) << without.out;
    EXPECT_EQ(without.out.find("answer"), std::string::npos) << without.out;
}

}  // namespace
#endif
