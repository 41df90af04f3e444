// `kz9 demo --java` and `kz9 run --sdk`: the demo logs in through the JVM and the SDK's Java side.
#ifdef KZ9_EXE
#include <gtest/gtest.h>

#include "support/Kz9Command.h"
#include "support/TempDir.h"

namespace {

TEST(SdkDemoJvmTest, TheDemoLogsInThroughTheSdksJavaSide) {
    auto r = kz9::test::RunKz9Shell("demo --java");
    ASSERT_EQ(r.code, 0) << r.out;
    EXPECT_NE(r.out.find("result: ok"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("logged in through the SDK as 10086001 (DemoPlayer)"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("sdk (the SDK's Java side through the JVM):"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(R"(setCallbackLoginState: code 1 "login succ", user 10086001)"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("tk-"), std::string::npos) << "a login token was shown";
}

}  // namespace
#endif
