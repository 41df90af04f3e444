// The desktop simulator's API table, the front's set-up of the answer route, the report calls and
// utilities built on the front, and the records the scripts build for sharing.
#include <gtest/gtest.h>

#include <lua.hpp>

#include "engine/console/Console.h"
#include "engine/core/GameObject.h"
#include "engine/lua/LuaState.h"
#include "sdk/PlatformRecords.h"
#include "sdk/QvCallbackHolder.h"
#include "sdk/QvCode.h"
#include "sdk/QvSDK.h"
#include "sdk/QvSDKClientAndroid.h"
#include "sdk/QvSDKClientEditor.h"
#include "sdk/QvUtil.h"
#include "sdk/ShareRecords.h"
#include "support/EngineTest.h"

namespace kz9::test {
namespace {

// Besides choosing the simulator, the fixture records each invoke that the observer sees, so a
// test can check what was sent without waiting for an answer.
class SdkSimulatorTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // Choice is static and outlives the test, so TearDown puts Auto back for the suites that
        // run later.
        QvSDKClient::Choice = QvSDKClient::Kind::Simulator;
        // Turns the parameter into text at the moment of the call, so fields added afterwards do
        // not show. A null parameter gives the bare API name. The lambda holds this, so it must
        // not be called once the fixture is gone.
        QvInvoker::ObserveOnInvoke += [this](QvText api, std::shared_ptr<QvParam> p) {
            sent.push_back(api.value_or("") + (p ? " " + p->toJson() : ""));
        };
    }
    void TearDown() override {
        QvSDKClient::Choice = QvSDKClient::Kind::Auto;
        EngineTest::TearDown();
    }
    static std::string Errors() { return ConsoleText(engine::LogChannel::Error); }
    std::vector<std::string> sent;
};

// count tells "no answer yet" from an answer whose code is 0, and shows an answer delivered twice.
struct Answer {
    int code = 0;
    QvText msg, data;
    int count = 0;
};

TEST_F(SdkSimulatorTest, SimulatedApisAnswerWithTheirCodesAndMessages) {
    // The first row of each API shows its default answer; a code in the parameter replaces the
    // default one. Where a code comes without a msg, the message follows from the code: "2" for 2,
    // "cancel" for -2, "fail" for -1. A msg that is given wins, as with "broken".
    struct Case {
        const char* api;
        const char* param;
        int code;
        const char* msg;
    } cases[] = {
        {"checkUpdate", "{}", 1, "no update"},
        {"checkUpdate", R"({"code":"2"})", 2, "2"},
        {"checkUpdate", R"({"code":"-1","msg":"broken"})", -1, "broken"},
        {"showExitDialog", "{}", 2, "显示游戏的自定义退出对话框"},
        {"showExitDialog", R"({"code":"-2"})", -2, "cancel"},
        {"release", "{}", 1, "release succ"},
        {"release", R"({"code":"-1"})", -1, "fail"},
        {"setCallbackInitState", "{}", 1, "succ"},
    };
    for (const Case& c : cases) {
        // Declared inside the loop and captured by reference. The last row's registration outlives
        // it, so no frame is stepped after the loop.
        Answer a;
        QvSDK::invoke(std::string(c.api), std::make_shared<QvParam>(std::string(c.param)),
                      [&](int code, QvText msg, QvText data) {
                          // The new value is built in full before it is assigned, so a.count + 1
                          // still reads the old count.
                          a = {code, msg, data, a.count + 1};
                      });
        EXPECT_EQ(a.count, 0) << c.api << ": answered inside the call";
        StepFrames(2);
        EXPECT_EQ(a.count, 1) << c.api << " " << c.param;
        EXPECT_EQ(a.code, c.code) << c.api << " " << c.param;
        EXPECT_EQ(a.msg, c.msg) << c.api << " " << c.param;
        EXPECT_FALSE(a.data) << c.api;
    }
    // setCallbackInitState keeps its registration for further answers.
    EXPECT_EQ(QvSDK::invoker().BackCount(), 1u);
    EXPECT_EQ(Errors(), "");
}

TEST_F(SdkSimulatorTest, LoginStateAnswersGoToTheListenerWithAUserRecord) {
    int before = 0;
    // login has a callback of its own here, and it is still not called: login, switchUser and
    // logout answer the login state listener only.
    QvSDK::invoke(std::string("login"), nullptr, [&](int, QvText, QvText) { ++before; });
    QvSDK::invoke(std::string("switchUser"), nullptr, nullptr);
    QvSDK::invoke(std::string("logout"), nullptr, nullptr);
    // Uses up the three early answers. heard later holds 3 entries and not 6, so answers without a
    // listener are not stored for one that comes later.
    StepFrames(2);
    EXPECT_EQ(before, 0) << "nothing is delivered before a listener is set";

    std::vector<Answer> heard;
    QvSDK::invoke(std::string("setCallbackLoginState"), nullptr, [&](int c, QvText m, QvText d) {
        heard.push_back({c, m, d, 1});
    });
    auto login = std::make_shared<QvParam>();
    login->put(std::string("name"), std::string("Hero"));
    QvSDK::invoke(std::string("login"), login, nullptr);
    QvSDK::invoke(std::string("switchUser"), nullptr, nullptr);
    QvSDK::invoke(std::string("logout"), nullptr, nullptr);
    StepFrames(2);
    // Stops the test here if an answer is missing, since the lines below index heard up to 2.
    ASSERT_EQ(heard.size(), 3u);
    EXPECT_EQ(heard[0].code, 1);
    EXPECT_EQ(heard[0].msg, "succ");
    QvParam user(heard[0].data);
    EXPECT_EQ(user.get("uid"), "u_001");
    // The name passed to login comes back in the record, while the uid is the simulator's own.
    EXPECT_EQ(user.get("name"), "Hero");
    auto* ext = user.getObj("ext");
    ASSERT_TRUE(ext);
    // std::get throws if ext holds something other than a nested record, so this line checks the
    // kind of the value as well.
    auto extRecord = std::get<std::shared_ptr<QvEntity>>(*ext);
    EXPECT_EQ(extRecord->get("token"), "3c26c1d2e14d1481d5c20a5bdc687cfa");  // MD5 of "u_001Hero"
    EXPECT_EQ(extRecord->get("qvgid"), "1000000000000270");
    // switchUser answers with its own code, 3 instead of 1, and with another user, u_002.
    EXPECT_EQ(heard[1].code, 3);
    EXPECT_EQ(QvParam(heard[1].data).get("uid"), "u_002");
    EXPECT_EQ(heard[2].code, 5);
    EXPECT_EQ(heard[2].msg, "logout succ");
    EXPECT_FALSE(heard[2].data);
}

TEST_F(SdkSimulatorTest, ImmediateAnswersAreThePlatformAndDeviceRecords) {
    // No frame is stepped in this test: these records are the result of the call itself and do not
    // travel through the answer route.
    auto platform = PlatformUtil::GetPlatformInfo();
    EXPECT_EQ(platform->qvgid, "1000000000000270");
    EXPECT_EQ(platform->qvpidraw, "1");
    EXPECT_EQ(platform->channelQv, "quorva_demo");
    EXPECT_EQ(platform->channelWq, "270");
    auto device = PlatformUtil::GetDeviceInfo();
    EXPECT_EQ(device->deviceId, "PC_1234888");
    EXPECT_EQ(device->deviceType, "pc");
    EXPECT_EQ(device->sdkVersion, "3.0.0.0");
    // The version is absent, which is not the same as a field holding empty text.
    EXPECT_FALSE(device->appVersion);
    EXPECT_FALSE(QvSDK::hasInit) << "the host's shortcuts set up no answer route";
}

TEST_F(SdkSimulatorTest, MissingOperationsAndParametersAreErrorLinesNeverFailures) {
    // An operation the simulator lacks gives no value and an error line; it does not throw, so
    // callers need no guard around it.
    EXPECT_EQ(QvSDKApi<QvSDKClient>::invoke(std::string("share")), std::nullopt);
    EXPECT_FALSE(QvSDKApi<QvSDKClient>::isSupport(std::string("share")));
    EXPECT_TRUE(QvSDKApi<QvSDKClient>::isSupport(std::string("login")));
    EXPECT_NE(Errors().find("调用取消，QvSDK在Editor无 share 功能，需打Android/iOS包才有"), std::string::npos)
        << Errors();

    // Cleared so that the search for roleId below sees only what logCreateRole writes.
    engine::Console::Clear();
    // One call yields two error lines, for roleName and for serverName, so the check does not stop
    // at the first missing value. roleId has a value and must not be named.
    FLog::logCreateRole(std::string("r1"), std::nullopt, std::string("s1"), std::string(""));
    EXPECT_NE(Errors().find("调用错误！接口 logCreateRole 的参数 roleName 为空，请传正式值！"), std::string::npos)
        << Errors();
    EXPECT_NE(Errors().find("调用错误！接口 logCreateRole 的参数 serverName 为空，请传正式值！"), std::string::npos)
        << Errors();
    EXPECT_EQ(Errors().find("roleId"), std::string::npos) << Errors();
}

TEST_F(SdkSimulatorTest, LoginVerificationTextsAreNeverLoggedOnlyTheirLength) {
    auto p = std::make_shared<QvParam>();
    // Valid JSON, but without the fields of a verification result. Its length is what the log may
    // show: 9 characters up to the colon, 16 for the quoted token and 1 for the closing brace make
    // 26.
    p->put(std::string("oauthData"), std::string(R"({"token":"SECRET-TOKEN-1"})"));
    QvSDKApi<QvSDKClient>::invoke(std::string("setOauthData"), p);
    auto q = std::make_shared<QvParam>();
    // The text goes in under another key, so oauthData counts as not passed, and the log must not
    // reveal what was passed instead.
    q->put(std::string("sessionToken"), std::string("SECRET-TOKEN-2"));
    QvSDKApi<QvSDKClient>::invoke(std::string("setOauthData"), q);
    auto ok = std::make_shared<QvParam>();
    // Has the code 1 and the uid that a successful verification needs, so the path for good data
    // is covered too.
    ok->put(std::string("oauthData"), std::string(R"({"code":1,"content":{"uid":"u"},"token":"SECRET-TOKEN-3"})"));
    QvSDKApi<QvSDKClient>::invoke(std::string("setOauthData"), ok);
    const std::string errors = Errors();
    EXPECT_NE(errors.find("setOauthData 接口 oauthData 参数的值解析错误"), std::string::npos) << errors;
    EXPECT_NE(errors.find("(oauthData of 26 characters)"), std::string::npos) << errors;
    EXPECT_NE(errors.find("setOauthData参数错误，oauthData没传值"), std::string::npos) << errors;
    // Walks the lines of every channel and not just the errors, since a token in an info line
    // would be as bad.
    for (const auto& line : engine::Console::Lines())
        EXPECT_EQ(line.text.find("SECRET-TOKEN"), std::string::npos) << line.text;
}

TEST_F(SdkSimulatorTest, ReportCallsSendTheirRecordsInOrder) {
    // The role level is not an argument here; the call itself adds "0".
    FLog::logCreateRole(std::string("r1"), std::string("Hero"), std::string("s1"), std::string("One"));
    // The first argument is sent as roleLevel, ahead of the name, so it is not a role id as in
    // logCreateRole.
    FLog::logSelectServer(std::string("3"), std::string("Bob"), std::string("s9"));
    // The server name is absent, and the record then has no serverName key at all.
    FLog::logEnterGame(std::string("r1"), std::string("Hero"), std::string("7"), std::string("s1"), std::nullopt);
    FLog::logRoleLevel(std::string("8"), std::string("s1"));
    FLog::logLoginFinish(std::string("u1"));
    EXPECT_EQ(
        sent,
        (std::vector<std::string>{
            R"(logCreateRole {"roleId":"r1","roleName":"Hero","roleLevel":"0","serverId":"s1","serverName":"One"})",
            R"(logSelectServer {"roleLevel":"3","name":"Bob","serverId":"s9"})",
            R"(logEnterGame {"roleId":"r1","roleName":"Hero","roleLevel":"7","serverId":"s1"})",
            R"(logRoleLevel {"roleLevel":"8","serverId":"s1"})",
            R"(logLoginFinish {"uid":"u1"})",
        }));
    // The reports reach the invoker without the front, so no answer route is set up for them.
    EXPECT_FALSE(QvSDK::hasInit);
}

TEST_F(SdkSimulatorTest, UtilitiesSendTheirParameters) {
    QvUtil::Toast(std::nullopt);
    QvUtil::Toast(std::string("hi"));
    int answered = 0;
    TLog::SendLog(7);
    TLog::SendLog(8, std::string("v"), [&](int, QvText, QvText) { ++answered; });
    // The flag travels as text with a capital letter, "True", not as a JSON boolean.
    TLog::SetDebug(true);
    // TLog sets up the front on its way, and that adds no entry: the list holds the five calls and
    // nothing else.
    ASSERT_EQ(sent.size(), 5u);
    EXPECT_EQ(sent[0], R"(toast {"content":""})");
    EXPECT_EQ(sent[1], R"(toast {"content":"hi"})");
    EXPECT_EQ(sent[2], R"(tlog {"code":"7","value":""})");  // seen before the callback id goes in
    EXPECT_EQ(sent[3], R"(tlog {"code":"8","value":"v"})");
    EXPECT_EQ(sent[4], R"(tlogSetDebug {"debug":"True"})");
    EXPECT_TRUE(QvSDK::hasInit) << "TLog goes through the front";
    QvUtil::Log("line");
    EXPECT_TRUE(engine::Console::Contains(engine::LogChannel::Info, "qvsdk-kz9: line"));
}

TEST_F(SdkSimulatorTest, TheFrontSetsUpOnePersistentHolderEvenForAnEmptyName) {
    EXPECT_FALSE(QvSDK::isSupport(std::string("")));
    EXPECT_TRUE(QvSDK::hasInit);
    auto holder = QvCallbackHolder::Instance();
    ASSERT_TRUE(holder);
    EXPECT_EQ(holder->gameObject().name(), "QvBackObj:QvSDK.QvSDKClient");
    QvSDK::isSupport(std::string("login"));
    // A second call through the front finds the same holder and does not build another.
    EXPECT_EQ(QvCallbackHolder::Instance(), holder);
    EXPECT_EQ(QvSDK::invoke(std::string(""), nullptr, [](int, QvText, QvText) {}), std::nullopt);
    EXPECT_EQ(QvSDK::invoker().BackCount(), 0u) << "an empty API name registers nothing";
    // One entry for three calls on the front: the observer sees invoke but not isSupport.
    EXPECT_EQ(sent, (std::vector<std::string>{""})) << "the observer still saw it";
}

TEST_F(SdkSimulatorTest, SpecialApisCacheTheRawPlatformIdAndMapCodes) {
    // The first question fetches the platform record and the second is answered from the stored
    // id, so sent holds one entry.
    EXPECT_TRUE(SpecialApiUtil::IsQvPidRaw(std::string("1")));
    EXPECT_FALSE(SpecialApiUtil::IsQvPidRaw(std::string("2")));
    EXPECT_EQ(sent, std::vector<std::string>{"getPlatformInfo"}) << "asked once";
    // Success and 0 both become 0, failure -1 becomes 1, and -2 and 2 both become 2. -3 has no
    // mapping and passes through unchanged.
    for (auto [in, out] : std::vector<std::pair<int, int>>{{1, 0}, {0, 0}, {-1, 1}, {-2, 2}, {2, 2}, {-3, -3}})
        EXPECT_EQ(SpecialApiUtil::GetRawSpecialCode(in), out) << in;
    EXPECT_EQ(QvCode::getTag(1), "succ");
    EXPECT_EQ(QvCode::getTag(-2), "cancel");
    // A code without a tag gives its own number as text.
    EXPECT_EQ(QvCode::getTag(7), "7");
}

TEST_F(SdkSimulatorTest, OauthAndShareRecords) {
    // Success needs both code 1 and a uid in content: the first text lacks the uid, the third has
    // another code.
    EXPECT_FALSE(OauthInfo(std::string(R"({"code":1,"content":{"name":"n"}})")).isOauthSucc());
    EXPECT_TRUE(OauthInfo(std::string(R"({"code":1,"content":{"uid":"u"}})")).isOauthSucc());
    EXPECT_FALSE(OauthInfo(std::string(R"({"code":2,"content":{"uid":"u"}})")).isOauthSucc());
    EXPECT_EQ(ShareFactory::createText(std::string("hello"))->toJson(), R"({"shareType":"text","desc":"hello"})");
    EXPECT_EQ(ShareFactory::createLink(std::string("T"), std::string("D"), std::string("L"), std::string(""))->toJson(),
              R"({"shareType":"link","title":"T","desc":"D","link":"L","thumbPath":""})");
    // The image path is the first argument, but the text is written first, so the field order does
    // not follow the argument order.
    EXPECT_EQ(ShareFactory::createImageWithText(std::string("/p.png"), std::string("t"))->toJson(),
              R"({"shareType":"imageWithText","desc":"t","imagePath":"/p.png"})");
}

TEST_F(SdkSimulatorTest, ScriptsUseTheRecordsAndTheFront) {
    engine::LuaState lua;
    // The script leaves its results in globals for the checks below. pcall turns the refused
    // putObj into ok = false; without it the error would end the script before tag and release.
    lua.DoString(R"(
        local d = PlatformUtil.GetDeviceInfo()
        devId = d.deviceId
        local p = QvSDK.QvParam('{"n":41,"flag":true}')
        n = p:get("n", 0) + 1
        flag = p:get("flag", false)
        missing = p:get("none")
        local share = QvSDK.ShareFactory.createText("hi")
        shareJson = share:toJson()
        local r = QvSDK.QvResult('{"code":1,"data":"x"}')
        code, data = r.code, r.data:getReslut()
        p:putObj("o", QvSDK.QvRole('{"roleId":"r9"}'))
        roleId = p:getObj("o"):get("roleId")
        ok = pcall(function() p:putObj("O", 1) end)
        tag = QvSDK.QvCode.getTag(QvSDK.QvCode.CANCEL)
        QvSDK.QvSDK.invoke("release", nil, function(c, m) released = m end)
    )");
    // Only released needs this: its callback runs in a later frame, while the other globals are
    // set once the script returns.
    StepFrames(2);
    lua_State* L = lua.L();
    auto global = [&](const char* name) {
        lua_getglobal(L, name);
        // luaL_tolstring pushes the text on top of the value, so two entries are popped, and the
        // text is copied into v before they go.
        std::string v = luaL_tolstring(L, -1, nullptr);
        lua_pop(L, 2);
        return v;
    };
    EXPECT_EQ(global("devId"), "PC_1234888");
    EXPECT_EQ(global("n"), "42");
    EXPECT_EQ(global("flag"), "true");
    EXPECT_EQ(global("missing"), "nil");
    EXPECT_EQ(global("shareJson"), R"({"shareType":"text","desc":"hi"})");
    EXPECT_EQ(global("code"), "1");
    EXPECT_EQ(global("data"), "x");
    EXPECT_EQ(global("roleId"), "r9");
    EXPECT_EQ(global("ok"), "false");
    EXPECT_EQ(global("tag"), "cancel");
    EXPECT_EQ(global("released"), "release succ");
    // lua is destroyed at the end of this body, before TearDown, so any script callback the front
    // still holds has to go now.
    QvSDK::ResetStatics();
}

}  // namespace
}  // namespace kz9::test

namespace kz9::test {
namespace {

// Without the Java side the Android client logs the class it could not load and gives null or false;
// a callback registered for a call that failed stays in the table.
TEST_F(SdkSimulatorTest, TheAndroidClientWithoutItsJavaClassLogsAndGivesNullOrFalse) {
    auto client = std::make_shared<QvSDKClientAndroid>();
    EXPECT_FALSE(client->loaded());
    EXPECT_NE(Errors().find("qvsdk-kz9: cannot load com.plim.qvsdk.vela.sdk.QvSDKVela"), std::string::npos) << Errors();
    // An invoker of its own, apart from the front's, so BackCount sees just the registration made
    // here.
    QvInvoker invoker(client);
    EXPECT_EQ(invoker.invoke(std::string("login"), nullptr, [](int, QvText, QvText) {}), std::nullopt);
    EXPECT_EQ(invoker.BackCount(), 1u);
    EXPECT_FALSE(invoker.isSupport(std::string("login")));
    EXPECT_FALSE(invoker.setCallbackDefault(std::string("OnCallbackQv"), std::string("obj")));
}

}  // namespace
}  // namespace kz9::test
