// The start-up step timeline: entries stamped with the real time since start-up, sent as one record
// and as a crash-reporter report.
#include <gtest/gtest.h>

#include <chrono>

#include "engine/crash/CrashReporter.h"
#include "startup/FirstUtil.h"
#include "support/EngineTest.h"
#include "support/HttpTestServer.h"
#include "telemetry/AppPerMonitoring.h"
#include "telemetry/FirstRecordMsg.h"
#include "telemetry/TelemetryTestSupport.h"

namespace kz9 {
namespace {

using namespace std::chrono_literals;

class StepLogTest : public test::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        engine::CrashReporter::Init("d2c51e07f3");
        FirstRecordMsg::Init();
        server.Route("/api/apm/tok", test::StatusReply(200, "ok"));
        FirstRecordMsg::Record_Url = server.Url("/api/apm/tok");
    }
    void TearDown() override {
        AppPerMonitoring::WaitIdle(30s);
        EngineTest::TearDown();
    }
    // Real time passes, then one frame publishes it.
    void At(double seconds) {
        clock().Set(seconds);
        player().Step();
    }
    std::string PostOne() {
        FirstRecordMsg::Tick();
        EXPECT_TRUE(AppPerMonitoring::WaitIdle(20s));
        if (server.RequestCount() == 0) return "<none>";
        auto f = test::DecodeForm(server.LastRequest()->body);
        EXPECT_EQ(test::FieldOf(f, "code"), "1006");
        return test::FieldOf(f, "code_msg");
    }
    test::HttpTestServer server;
};

TEST_F(StepLogTest, TimelineIsSentAsARecordAndAReport) {
    At(0.25);
    FirstUtil::AddStepLog("InitWorker");
    At(1.5);
    FirstUtil::AddStepLog("InitCheck:0");
    At(12);
    FirstUtil::AddStepLog("Version:1.0.2");
    EXPECT_EQ(FirstUtil::StepLogList,
              (std::vector<std::string>{"InitWorker===0.25", "InitCheck:0===1.5", "Version:1.0.2===12"}));
    At(12.75);
    FirstUtil::SendStepLogList();
    EXPECT_TRUE(FirstUtil::StepLogList.empty());

    const std::string text = "InitWorker===0.25\nInitCheck:0===1.5\nVersion:1.0.2===12\nSend===12.75\n";
    EXPECT_EQ(PostOne(), "::::::" + text);
    auto reports = engine::CrashReporter::Reports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].kind, "handled");
    EXPECT_EQ(reports[0].name, "EnterGameLog");
    EXPECT_EQ(reports[0].message, "EnterGameLog");
    EXPECT_EQ(reports[0].stack, text);
    EXPECT_EQ(reports[0].appId, "d2c51e07f3");
}

TEST_F(StepLogTest, EmptyTimelineStillSendsTheSendLineEveryTime) {
    At(3);
    FirstUtil::SendStepLogList();
    EXPECT_EQ(PostOne(), "::::::Send===3\n");
    FirstUtil::SendStepLogList();  // the same text again: the timeline allows repeats
    EXPECT_EQ(PostOne(), "::::::Send===3\n");
    EXPECT_EQ(server.RequestCount(), 2u);
    EXPECT_EQ(engine::CrashReporter::Reports().size(), 2u);
}

// Two steps of one frame get the times they were taken at, not the frame's start.
TEST_F(StepLogTest, StepsWithinOneFrameCarryTheirOwnTimes) {
    At(2);
    FirstUtil::AddStepLog("A");
    clock().Set(2.5);  // real time goes on inside the frame
    FirstUtil::AddStepLog("B");
    EXPECT_EQ(FirstUtil::StepLogList, (std::vector<std::string>{"A===2", "B===2.5"}));
}

}  // namespace
}  // namespace kz9
