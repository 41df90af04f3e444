// What the SDK bridge could not use (an answer that is not JSON) reaches the telemetry queue, once
// per distinct text.
#include <gtest/gtest.h>

#include "sdk/QvParam.h"
#include "support/EngineTest.h"
#include "telemetry/FirstRecordMsg.h"

namespace kz9::test {
namespace {

class SdkFailureRecordTest : public EngineTest {};

TEST_F(SdkFailureRecordTest, ARecordThatCannotBeFilledQueuesOneTelemetryRecord) {
    QvResult r;
    EXPECT_FALSE(r.fromJson(std::string(R"({"_id_":"x","code":)")));
    EXPECT_EQ(FirstRecordMsg::QueueCount(), 1u);
    EXPECT_FALSE(r.fromJson(std::string(R"({"_id_":"x","code":)")));
    EXPECT_EQ(FirstRecordMsg::QueueCount(), 1u) << "the same failure is recorded once";
    EXPECT_FALSE(r.fromJson(std::string("{'_id_':'y'}")));
    EXPECT_EQ(FirstRecordMsg::QueueCount(), 2u);
    ASSERT_EQ(FirstRecordMsg::recordDic.size(), 2u);
    EXPECT_EQ(FirstRecordMsg::recordDic.begin()->first.rfind("QvJson QvResult.fromJson: not JSON", 0), 0u);
}

}  // namespace
}  // namespace kz9::test
