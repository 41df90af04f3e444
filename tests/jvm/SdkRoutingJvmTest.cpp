// The routing cases through the Android client: the real JVM, the SDK's Java stand-in answering from
// its own thread through GamePlayer.SendMessage.
#include "jvm/JvmTest.h"
#include "sdk/QvSDKClientAndroid.h"
#include "sdk/SdkRoutingCases.h"

namespace kz9::test {
namespace {
using engine::java::JavaClass;

class AndroidRoutingTest : public JvmTest,
                           public ::testing::WithParamInterface<SdkRoutingCase>,
                           public SdkRoutingDriver {
protected:
    void SetUp() override {
        JvmTest::SetUp();
        Sdk().CallStatic("reset");
    }
    void TearDown() override {
        QvSDK::ResetStatics();
        JvmTest::TearDown();
    }
    static JavaClass Sdk() { return JavaClass::Find(QvSDKClientAndroid::CLASS_NAME); }
    void SendRaw(const std::string& text) override { Sdk().CallStatic("answerRaw", text); }
    void Settle() override {
        Sdk().CallStatic("awaitIdle");
        StepFrames(2);
    }
};

TEST_P(AndroidRoutingTest, Routes) {
    GetParam().run(*this);
    EXPECT_EQ(dynamic_cast<QvSDKClient&>(*Invoker().client()).kind(), QvSDKClient::Kind::Java);
}

INSTANTIATE_TEST_SUITE_P(Android, AndroidRoutingTest, ::testing::ValuesIn(SdkRoutingCases()), SdkRoutingCaseName);

}  // namespace
}  // namespace kz9::test
