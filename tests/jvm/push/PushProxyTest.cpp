// TPNSProxy through the real JVM and the push wrapper's stand-in: operations reach the Java methods
// with their arguments, answers reach the right callback once, pairs that get no answer do not pile
// up, scene changes, and keys that never reach the log.
#include <gtest/gtest.h>

#include "engine/java/JavaObject.h"
#include "jvm/push/PushTest.h"

namespace kz9::test {
namespace {
using engine::java::JavaObject;
using Strings = std::vector<std::string>;

// Four operations wait at the same time, so an answer can find its callback only by the id it
// carries. The second half sends answers again to show that an id is used up by its first answer.
TEST_F(PushTest, EachAnswerReachesItsOwnCallbackExactlyOnce) {
    Run(R"(
        p = TPNSProxy.Instance
        p:RegisterPush(ok, fail)                                   -- 1
        p:SetTag("vip", function(s) note("tag", s) end, fail)      -- 2
        p:BindAccount("hero", ok, function(c, m) note("bind failed", c, m) end)  -- 3
        p:SetTags("op", {"a", "b"}, ok, fail)                      -- 4
    )");
    // One id stands for a success and failure pair, so four operations make four entries, not
    // eight. None has been answered before Deliver runs.
    EXPECT_EQ(TPNSProxy::Instance()->PendingCount(), 4u);
    Deliver();
    std::string token = JavaProxy().Call<std::string>("getToken");
    // With an empty token the comparison below would still pass for an answer that carries no
    // token.
    ASSERT_FALSE(token.empty());
    EXPECT_EQ(Got(), (Strings{"ok " + token, "tag vip", "ok hero", "ok op"}));
    EXPECT_EQ(TPNSProxy::Instance()->PendingCount(), 0u);
    const Strings calls = JavaCalls();
    // The last two arguments tell Java where to answer: the name of the object that receives the
    // message, and the id of the pair. The Lua list {"a", "b"} is recorded as "a;b".
    EXPECT_EQ(calls[0], "registerPush(TPNSProxy,1)");
    EXPECT_EQ(calls[1], "setTag(vip,TPNSProxy,2)");
    EXPECT_EQ(calls[2], "bindAccount(hero,TPNSProxy,3)");
    EXPECT_EQ(calls[3], "setTags(op,a;b,TPNSProxy,4)");

    // The same answers again, and answers to ids never given: nothing.
    for (const char* line : {"send CommonSucCallback 2#vip", "send CommonFailCallback 3#-1#late", "send CommonSucCallback 99#x",
                             "send CommonSucCallback 2", "send CommonFailCallback nohash"})
        Command(line);
    // The last two lines have no "#" to separate an id from a value. They must be ignored as
    // quietly as the unknown ids, even though one of them starts like a real id.
    Deliver();
    EXPECT_EQ(Got(), Strings{});
    EXPECT_EQ(ConsoleText(engine::LogChannel::Exception), "");
}

TEST_F(PushTest, ACallbackThatRaisesAnErrorStillUsesUpItsAnswer) {
    Run("TPNSProxy.Instance:SetTag('boom', function(s) note('called', s); error('script broke') end, fail)");
    Deliver();
    EXPECT_EQ(Got(), Strings{"called boom"});
    EXPECT_NE(ConsoleText(engine::LogChannel::Exception).find("script broke"), std::string::npos)
        << "the script error reaches the frame loop";
    // The pair is gone although its callback raised an error. If it stayed, the repeated answer
    // below would run the callback a second time.
    EXPECT_EQ(TPNSProxy::Instance()->PendingCount(), 0u);
    Command("send CommonSucCallback 1#boom");
    Deliver();
    EXPECT_EQ(Got(), Strings{});
}

TEST_F(PushTest, FailureAnswersGiveCodeAndMessageAndUnreadableOnesStillArriveOnce) {
    // The part before the first "#" is the code if it is a whole 32-bit number, and the rest is
    // the message: "+7#x#y" gives 7 and "x#y". In every other case the code is -1 and the complete
    // text, including any "#", becomes the message.
    struct Case {
        const char* failure;  // what the Java side puts after "idx#"
        const char* got;
    } cases[] = {
        {"-3#timeout", "fail -3 timeout"},
        {"+7#x#y", "fail 7 x#y"},         // the message keeps later "#"
        {"0#", "fail 0 "},
        {"timeout", "fail -1 timeout"},   // no code at all
        {"abc#x", "fail -1 abc#x"},       // no number in front
        {"99999999999#big", "fail -1 99999999999#big"},  // not a 32-bit code
        {"#empty", "fail -1 #empty"},
    };
    for (const Case& c : cases) {
        // Has to come before the operation, because it decides how the Java side will answer it.
        Command(std::string("fail deleteTag ") + c.failure);
        Run("TPNSProxy.Instance:DeleteTag('t', ok, fail)");
        Deliver();
        EXPECT_EQ(Got(), Strings{c.got}) << c.failure;
        EXPECT_EQ(TPNSProxy::Instance()->PendingCount(), 0u) << c.failure << ": the id must not wait for ever";
    }
    // Only a success callback: a failure answer is taken and dropped.
    Command("fail cleanTags -2#no");
    // One callback is enough for an id to be made, so the failure answer does find an entry. That
    // entry must be removed even though there is no function to run.
    Run("TPNSProxy.Instance:CleanTags('op', ok, nil)");
    Deliver();
    EXPECT_EQ(Got(), Strings{});
    EXPECT_EQ(TPNSProxy::Instance()->PendingCount(), 0u);
}

TEST_F(PushTest, WithoutCallbacksNoIdIsMadeAndTheJavaSideGetsNulls) {
    Run(R"(
        p = TPNSProxy.Instance
        p:RegisterPush()
        p:DelAllAccount(nil, nil)
        p:SetTag("x")
        p:DeleteTag("y", ok)
    )");
    // Of the four operations only DeleteTag was given a callback, so it alone waits for an answer.
    EXPECT_EQ(TPNSProxy::Instance()->PendingCount(), 1u);
    Deliver();
    EXPECT_EQ(Got(), Strings{"ok y"});
    const Strings calls = JavaCalls();
    // An ASSERT, because the lines below index into the list.
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[0], "registerPush(null,null)");
    EXPECT_EQ(calls[1], "delAllAccount(null,null)");
    EXPECT_EQ(calls[2], "setTag(x,null,null)");
    EXPECT_EQ(calls[3], "deleteTag(y,TPNSProxy,1)");  // the first id made
}

TEST_F(PushTest, OperationsCallTheJavaMethodsWithTheirArguments) {
    struct Case {
        // Run as it stands, using the global `p` set before the loop. Each entry must lead to
        // exactly one Java call.
        const char* lua;
        // The call as the Java side records it, which is not always the plain value: a key appears
        // as "<key>", and EnableDebug passes 1 or 0 where EnableOtherPush passes true or false.
        // The busiMsgId 9007199254740993 is 2^53 + 1, which a double cannot hold, so it arrives
        // intact only if it stays an integer all the way from Lua into the JSON.
        const char* call;
    } cases[] = {
        {"p:CreateNotificationChannel('c1', 'News', true, false, true, 'content://ring')",
         "createNotificationChannel(c1,News,true,false,true,content://ring)"},
        {"p:CancelNotifaction(7)", "cancelNotifaction(7)"},
        {"p:CancelAllNotifaction()", "cancelAllNotifaction()"},
        {"p:SetAccessId(1500000001234)", "setAccessId(1500000001234)"},
        {"p:EnableOtherPush(true)", "enableOtherPush(true)"},
        {"p:EnableOtherPush(false)", "enableOtherPush(false)"},
        {"p:EnableDebug(true)", "enableDebug(1)"},
        {"p:EnableDebug(false)", "enableDebug(0)"},
        {"p:ChangeHuaweiBadgeNum(3)", "changeHuaweiBadgeNum(3)"},
        {"p:ResetHuaweiBadgeNum()", "resetHuaweiBadgeNum()"},
        {"p:SetOppoPushAppKeyAndSecret()", "setOppoPushAppKeyAndSecret()"},
        {"p:SetMiPushAppIdAndKey()", "setMiPushAppIdAndKey()"},
        {"p:SetMeizuPushAppIdAndKey()", "setMeizuPushAppIdAndKey()"},
        {"p:SetMiPushAppIdAndKey('2882', 'k')", "setMiPushAppIdAndKey(2882,<key>)"},
        {"p:RegisterReceiverCallback('onTextMessage')", "registerReceiverCallback(onTextMessage,TPNSProxy)"},
        {"p:AddTags('op', {'x'}, nil, nil)", "addTags(op,x,null,null)"},
        {"p:DeleteTags('op', {'x', 'y'})", "deleteTags(op,x;y,null,null)"},
        {"p:Unregister()", "unregister(null,null)"},
        {"p:AppendAccount('a')", "appendAccount(a,null,null)"},
        {"p:DelAccount('a')", "delAccount(a,null,null)"},
        {"p:AddLocalNotification(1, 'Reward', 'Chest \"ready\"', '20261224', '09', '05', 'kz9.game.GameActivity')",
         R"(addLocalNotification({"type":1,"title":"Reward","content":"Chest \"ready\"","date":"20261224","hour":"09","min":"05",)"
         R"("builderId":0,"action_type":1,"activity":"kz9.game.GameActivity","url":"","intent":"","packageName":"",)"
         R"("packageDownloadUrl":"","style_id":0,"ring_raw":"","ring":0,"lights":0,"vibrate":0,"expirationTimeMs":0,)"
         R"("icon_res":"","icon_type":0,"small_icon":"","nsModel":0,"msgId":0,"notificationId":0,"busiMsgId":0,"customContent":""}))"},
        {"local m = XGLocalMessage(); m.title = 'T'; m.ring = 1; m.customContent = '{}'; m.busiMsgId = 9007199254740993; p:AddLocalNotification(m)",
         R"(addLocalNotification({"type":0,"title":"T","content":"","date":"","hour":"","min":"","builderId":0,"action_type":0,)"
         R"("activity":"","url":"","intent":"","packageName":"","packageDownloadUrl":"","style_id":0,"ring_raw":"","ring":1,)"
         R"("lights":0,"vibrate":0,"expirationTimeMs":0,"icon_res":"","icon_type":0,"small_icon":"","nsModel":0,"msgId":0,)"
         R"("notificationId":0,"busiMsgId":9007199254740993,"customContent":"{}"}))"},
    };
    Run("p = TPNSProxy.Instance");
    for (const Case& c : cases) {
        // The record grows over the whole loop, so each case is judged by the one entry it adds.
        std::size_t before = JavaCalls().size();
        Run(c.lua);
        Strings calls = JavaCalls();
        // Stops the test on a mismatch, since back() would otherwise compare the entry of an
        // earlier case. The exception log is printed because a failing script line shows up there.
        ASSERT_EQ(calls.size(), before + 1) << c.lua << "\n" << ConsoleText(engine::LogChannel::Exception);
        EXPECT_EQ(calls.back(), c.call) << c.lua;
    }
    // No entry of the table passes a callback, so no id may have been made.
    EXPECT_EQ(TPNSProxy::Instance()->PendingCount(), 0u);
    EXPECT_EQ(ConsoleText(engine::LogChannel::Exception), "");
}

TEST_F(PushTest, TokensComeBackAsTextOrNilBeforeRegistration) {
    // Noted before registration, but compared only at the end: Got() then returns this line and
    // the later one together.
    Run("p = TPNSProxy.Instance; note(p:GetToken(), p:GetOtherPushToken())");
    Run("p:EnableOtherPush(true); p:RegisterPush()");
    Deliver();
    Run("note(p:GetToken(), p:GetOtherPushToken())");
    // Read from the Java object instead of being written out, so the test does not depend on the
    // exact token.
    std::string token = JavaProxy().Call<std::string>("getToken");
    EXPECT_EQ(Got(), (Strings{"nil nil", token + " desktop-other-token"}));
}

// Time is moved by hand. Ids 1 and 2 start together, and id 3 follows one second before their time
// is up. Two seconds later the first two are past kPendingSeconds while id 3 is only about two
// seconds old, so only its answer may still reach a callback.
TEST_F(PushTest, APairWithoutAnAnswerIsKeptForItsTimeOnly) {
    Command("silent setTag");
    Run("p = TPNSProxy.Instance; p:SetTag('never', ok, fail)");  // id 1, never answered
    // Held answers are sent on "release", unlike those of a silent operation, which do not come at
    // all.
    Command("hold");
    Run("p:SetTag('soon', ok, fail)");                            // id 2, answered late
    Deliver();
    EXPECT_EQ(TPNSProxy::Instance()->PendingCount(), 2u);
    AdvanceReal(TPNSProxy::kPendingSeconds - 1);
    StepFrames(1);
    Run("p:DeleteTag('fresh', ok, fail)");                        // id 3
    EXPECT_EQ(TPNSProxy::Instance()->PendingCount(), 3u) << "nothing is old enough yet";
    AdvanceReal(2);
    StepFrames(1);
    Command("release");  // id 2's and id 3's answers come now: only id 3 is still waited for
    Deliver();
    // The answer for "soon" was released as well, but its pair had expired, so nothing is noted
    // for it.
    EXPECT_EQ(Got(), Strings{"ok fresh"});
    Run("p:DeleteTag('next', ok, fail)");  // the next registration drops id 1
    EXPECT_FALSE(TPNSProxy::Instance()->IsPending("1"));
    Deliver();
    EXPECT_EQ(Got(), Strings{"ok next"});
    EXPECT_EQ(TPNSProxy::Instance()->PendingCount(), 0u);

    // However many go unanswered, at most kMaxPending wait; the oldest go first.
    auto proxy = TPNSProxy::Instance();
    std::string last;
    // Fifty more than the limit, so the oldest entries have to make room. The returned id is text,
    // and the last one is kept for the checks below.
    for (std::size_t i = 0; i < TPNSProxy::kMaxPending + 50; ++i) last = proxy->GetXGICallbackIdx([](std::string) {}, nullptr);
    EXPECT_EQ(proxy->PendingCount(), TPNSProxy::kMaxPending);
    EXPECT_TRUE(proxy->IsPending(last));
    // The newest id that must be gone. If the limit were 100, the four ids used above would make
    // the last one 154; ids 55 to 154 would remain and 154 - 100 = 54 would be the last one
    // dropped.
    EXPECT_FALSE(proxy->IsPending(std::to_string(std::stoul(last) - TPNSProxy::kMaxPending)));
}

// The old and the new proxy answer to the same object name, so a late answer for the old scene is
// delivered to the new proxy. Only the id keeps them apart, which is why numbering must go on
// across proxies. If it began at 1 again, the answer for "old" would run the callback of "new".
TEST_F(PushTest, AnAnswerFromBeforeASceneChangeNeverReachesACallbackOfTheNewScene) {
    Command("hold");
    Run("TPNSProxy.Instance:SetTag('old', function(s) note('old scene got', s) end, fail)");
    // Kept across the scene change so that the old proxy can still be examined after it has been
    // destroyed.
    auto first = TPNSProxy::Instance();
    world().LoadScene("Battle");
    StepFrames(1);
    EXPECT_TRUE(first->IsDestroyed());
    EXPECT_TRUE(first->javaProxy().IsNull()) << "the old proxy keeps no Java reference";
    Run("TPNSProxy.Instance:SetTag('new', function(s) note('new scene got', s) end, fail)");
    auto second = TPNSProxy::Instance();
    ASSERT_NE(first, second);
    EXPECT_FALSE(second->javaProxy().IsNull());
    Command("release");  // both answers now, the old one first
    Deliver();
    EXPECT_EQ(Got(), Strings{"new scene got new"});
    const Strings calls = JavaCalls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0], "setTag(old,TPNSProxy,1)");
    EXPECT_EQ(calls[1], "setTag(new,TPNSProxy,2)");  // not "1" again

    // New proxies release the old ones' Java references: nothing grows over scene changes.
    const long long refs = engine::java::LiveGlobalRefs();
    for (int i = 0; i < 5; ++i) {
        world().LoadScene("Scene" + std::to_string(i));
        StepFrames(1);
        // Asking for the instance creates the proxy of the new scene. After the last round one
        // live proxy holds its Java reference, just as when `refs` was read, so the two counts can
        // be compared exactly.
        Run("TPNSProxy.Instance:RegisterPush()");
    }
    EXPECT_EQ(engine::java::LiveGlobalRefs(), refs);
}

// The keys are set twice, first with calls that succeed and then with calls that throw, and the
// log is read once after both. It therefore covers what is logged on either path.
TEST_F(PushTest, KeysReachTheJavaSideButNeverTheLog) {
    const std::string key = "AK-7f3e9b21c0d4", appKey = "oppo-9a8b7c", appSecret = "oppo-secret-55aa";
    Run("p = TPNSProxy.Instance; p:SetAccessKey('" + key + "'); p:SetOppoPushAppKeyAndSecret('" + appKey + "', '" + appSecret +
        "'); p:SetMiPushAppIdAndKey('2882303', '" + appKey + "'); p:SetMeizuPushAppIdAndKey('1001', '" + appSecret + "')");
    // Shows that the key arrives unchanged, so hiding it from the log does not alter what Java is
    // given.
    EXPECT_EQ(JavaProxy().Call<std::string>("accessKey"), key);
    // A wrapper whose exceptions quote their arguments: the class is logged, the message is not.
    Command("throw setAccessKey");
    Command("throw setOppoPushAppKeyAndSecret");
    // SetAccessId carries no key. It is made to fail too, to show that the message is withheld
    // only where a key could be quoted.
    Command("throw setAccessId");
    Run("p:SetAccessKey('" + key + "'); p:SetOppoPushAppKeyAndSecret('" + appKey + "', '" + appSecret + "'); p:SetAccessId(42)");
    const std::string log = AllConsole();
    for (const std::string& secret : {key, appKey, appSecret}) EXPECT_EQ(log.find(secret), std::string::npos) << secret << " in\n" << log;
    EXPECT_NE(log.find("TPNSProxy.setAccessKey: java.lang.IllegalStateException (message withheld"), std::string::npos) << log;
    EXPECT_NE(log.find("TPNSProxy.setOppoPushAppKeyAndSecret: java.lang.IllegalStateException (message withheld"), std::string::npos) << log;
    // Calls without keys keep their message.
    EXPECT_NE(log.find("TPNSProxy.setAccessId: java.lang.IllegalStateException: setAccessId(42) refused"), std::string::npos) << log;
}

TEST_F(PushTest, AFailingJavaCallIsLoggedAndItsPairDropped) {
    Command("throw setTag");
    Run("TPNSProxy.Instance:SetTag('x', ok, fail)");
    // Checked before Deliver, so the pair must be dropped by the failing call itself and not by a
    // later answer. The id 1 in the logged message shows that the pair had been made before Java
    // was called.
    EXPECT_EQ(TPNSProxy::Instance()->PendingCount(), 0u);
    EXPECT_NE(ConsoleText(engine::LogChannel::Exception).find("TPNSProxy.setTag: java.lang.IllegalStateException: setTag(x,TPNSProxy,1) refused"),
              std::string::npos)
        << ConsoleText(engine::LogChannel::Exception);
    Deliver();
    // Neither callback runs: a call that throws is reported in the log only, not through `fail`.
    EXPECT_EQ(Got(), Strings{});
}

}  // namespace
}  // namespace kz9::test
