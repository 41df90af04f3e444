// The start-up's SDK calls through the real JVM and the SDK's Java stand-in.
#include "engine/crash/CrashReporter.h"
#include "jvm/JvmTest.h"
#include "sdk/QvSDKClientAndroid.h"
#include "startup/SdkStartUpCases.h"
#include "telemetry/FirstRecordMsg.h"
#include "telemetry/NewerEventMgr.h"

namespace kz9::test {
namespace {
using engine::java::JavaClass;

// The JVM is shared by all tests of the process, so SetUp resets the Java side before each one;
// otherwise calls recorded by an earlier test could show up in JavaCalls.
class SdkStartUpJvmTest : public JvmTest {
protected:
    void SetUp() override {
        JvmTest::SetUp();
        Sdk().CallStatic("reset");
    }
    static JavaClass Sdk() { return JavaClass::Find(QvSDKClientAndroid::CLASS_NAME); }
    // Fetches the array once and reads its length and elements through java.lang.reflect.Array,
    // turning each element into text with ToString. Length and elements thus belong to the same
    // array.
    std::vector<std::string> JavaCalls() {
        auto calls = Sdk().CallStatic<engine::java::JavaObject>("calls");
        auto array = JavaClass::Find("java.lang.reflect.Array");
        std::vector<std::string> out;
        for (int i = 0, n = array.CallStatic<int>("getLength", calls); i < n; ++i)
            out.push_back(array.CallStatic<engine::java::JavaObject>("get", calls, i).ToString());
        return out;
    }
};

TEST_F(SdkStartUpJvmTest, TheCutOutRequestReachesTheSdk) {
    ExpectCutOutAskedWhenTheStartUpWakes();
    auto calls = JavaCalls();
    ASSERT_FALSE(calls.empty());
    // Checks the first entry, so the request must come before any other recorded call; later calls
    // do not matter.
    EXPECT_EQ(calls.front(), "adaptCutout:{}");
}

TEST_F(SdkStartUpJvmTest, SetPlatformInfoReadsTheSdksRecordsWhateverTheirKeysLetterCase) {
    FirstRecordMsg::SetPlatformInfo();
    EXPECT_EQ(FirstRecordMsg::did, "8d1f0c2e-5b7a-4c1e-9f3a-2a6b7c8d9e0f");  // "DeviceId"
    EXPECT_EQ(FirstRecordMsg::os, "android");                                // "DEVICETYPE"
    EXPECT_EQ(FirstRecordMsg::os_version, "Android 14");
    EXPECT_EQ(FirstRecordMsg::Nm, "WIFI");  // "NetworkName"
    EXPECT_EQ(FirstRecordMsg::Mno, "T-Mobile");
    EXPECT_EQ(FirstRecordMsg::channel, "12");
    EXPECT_EQ(NewerEventMgr::game_version, "1.0.3");
    EXPECT_EQ(NewerEventMgr::channel, "12001_2024000000000617");  // "QvPidRaw", "QVGID"
    EXPECT_EQ(engine::CrashReporter::UserId(), "8d1f0c2e-5b7a-4c1e-9f3a-2a6b7c8d9e0f");
}

TEST_F(SdkStartUpJvmTest, ReleaseAndExitLeavesOnTheAnswerFromTheJavaThread) {
    double waited = SecondsUntilExit(*this, 10, 0.25, [] { Sdk().CallStatic("awaitIdle"); });
    EXPECT_GT(waited, 0);
    // Well below the 3 seconds that the next test expects without an answer, so a pass means the
    // answer ended the wait and not the time-out.
    EXPECT_LT(waited, 1.0);
}

TEST_F(SdkStartUpJvmTest, ReleaseAndExitLeavesAfterTheTimeOutWhenTheSdkNeverAnswers) {
    Sdk().CallStatic("setAnswerRelease", false);
    double waited = SecondsUntilExit(*this, 10, 0.25, [] { Sdk().CallStatic("awaitIdle"); });
    // The lower bound catches leaving before the time-out, the upper one catches waiting much
    // longer than it.
    EXPECT_GE(waited, 3.0);
    EXPECT_LE(waited, 3.5);
}

}  // namespace
}  // namespace kz9::test
