// The start-up's SDK calls against the desktop simulator.
#include "startup/SdkStartUpCases.h"

#include "engine/crash/CrashReporter.h"
#include "engine/device/Device.h"
#include "telemetry/FirstRecordMsg.h"
#include "telemetry/NewerEventMgr.h"

namespace kz9::test {
namespace {

// Pins the SDK client to the simulator while a test runs. Choice is static, so TearDown puts Auto
// back and later suites choose their client afresh.
class SdkStartUpTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        QvSDKClient::Choice = QvSDKClient::Kind::Simulator;
    }
    void TearDown() override {
        QvSDKClient::Choice = QvSDKClient::Kind::Auto;
        EngineTest::TearDown();
    }
};

TEST_F(SdkStartUpTest, TheStartUpComponentAsksForTheCutOut) { ExpectCutOutAskedWhenTheStartUpWakes(); }

TEST_F(SdkStartUpTest, SetPlatformInfoFillsTheTelemetryContextFromTheSdkRecords) {
    // The size has to be in place before SetPlatformInfo, which turns it into the text 720*1600.
    engine::Device::Profile().screenWidth = 720;
    engine::Device::Profile().screenHeight = 1600;
    FirstRecordMsg::SetPlatformInfo();
    EXPECT_EQ(FirstRecordMsg::did, "PC_1234888");
    EXPECT_EQ(FirstRecordMsg::device_name, "kz9 desktop");
    EXPECT_EQ(FirstRecordMsg::os, "pc");
    EXPECT_EQ(FirstRecordMsg::os_version, "1.0");
    EXPECT_EQ(FirstRecordMsg::Nm, "WIFI");
    EXPECT_EQ(FirstRecordMsg::Mno, "未知");
    EXPECT_EQ(FirstRecordMsg::channel, "1");
    EXPECT_EQ(NewerEventMgr::did, "PC_1234888");
    EXPECT_EQ(NewerEventMgr::device, "pc");
    EXPECT_EQ(NewerEventMgr::os, "pc");
    EXPECT_EQ(NewerEventMgr::game_version, "");  // the simulator's device record has no app version
    EXPECT_EQ(NewerEventMgr::nm, "WIFI");
    EXPECT_EQ(NewerEventMgr::mno, "未知");
    EXPECT_EQ(NewerEventMgr::screen, "720*1600");
    EXPECT_EQ(NewerEventMgr::channel, "1_1000000000000270");
    EXPECT_EQ(engine::CrashReporter::UserId(), "PC_1234888");
}

TEST_F(SdkStartUpTest, ReleaseAndExitLeavesOnTheSdkAnswerInALaterFrame) {
    FirstUtil::ReleaseAndExit(false);
    EXPECT_FALSE(player().quitRequested()) << "the simulator answered inside the call";
    // The quit shows only after frames have run: the answer is delivered by the frame loop and not
    // by the call.
    StepFrames(2);
    EXPECT_TRUE(player().quitRequested());
}

TEST_F(SdkStartUpTest, ReleaseAndExitLeavesAfterTheTimeOutWhenTheAnswerNeverComes) {
    // The route is set up, then its object goes: the answer has nowhere to land.
    QvSDK::isSupport(std::string("release"));
    // isSupport has to come first, since it sets up the holder object that is destroyed here. The
    // frame after Destroy lets the removal take effect before the release is asked for.
    player().world().Destroy(engine::GameObject::Find(QvSDK::HolderObjectName()));
    StepFrames(1);
    ASSERT_EQ(QvRelease::TimeoutSeconds(), 3.0);
    double waited = SecondsUntilExit(*this, 10);
    EXPECT_GE(waited, 3.0);
    // SecondsUntilExit moves real time by 0.25 a step, so a 3.0 second limit is noticed at 3.0 or
    // one step later, 3.25; the bound allows two steps.
    EXPECT_LE(waited, 3.5);
    EXPECT_TRUE(engine::Console::Contains(engine::LogChannel::Error, "release: no answer from the SDK within 3"));
}

}  // namespace
}  // namespace kz9::test
