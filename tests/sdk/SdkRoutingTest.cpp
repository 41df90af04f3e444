// The routing cases through the desktop simulator: its answers and raw ones reach the holder object
// as messages, delivered in a later frame.
#include "sdk/SdkRoutingCases.h"

#include "engine/core/Player.h"

namespace kz9::test {
namespace {

class SimulatorRoutingTest : public EngineTest,
                             public ::testing::WithParamInterface<SdkRoutingCase>,
                             public SdkRoutingDriver {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        QvSDKClient::Choice = QvSDKClient::Kind::Simulator;
    }
    void TearDown() override {
        QvSDK::ResetStatics();
        QvSDKClient::Choice = QvSDKClient::Kind::Auto;
        EngineTest::TearDown();
    }
    void SendRaw(const std::string& text) override {
        player().SendMessage(QvSDK::HolderObjectName(), "OnCallbackQv", text);
    }
    void Settle() override { StepFrames(2); }
};

TEST_P(SimulatorRoutingTest, Routes) {
    GetParam().run(*this);
    EXPECT_EQ(dynamic_cast<QvSDKClient&>(*Invoker().client()).kind(), QvSDKClient::Kind::Simulator);
}

INSTANTIATE_TEST_SUITE_P(Simulator, SimulatorRoutingTest, ::testing::ValuesIn(SdkRoutingCases()), SdkRoutingCaseName);

}  // namespace
}  // namespace kz9::test
