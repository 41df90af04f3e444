// Without the Java side every push operation logs its failure and gives its failure result: no
// callback, no pair left waiting, nil tokens; events from the host side still reach the handlers.
#include <gtest/gtest.h>
#include <lua.hpp>

#include "engine/lua/LuaState.h"
#include "sdk/push/TPNSProxy.h"
#include "support/EngineTest.h"

namespace kz9::test {
namespace {

class PushWithoutJvmTest : public EngineTest {};

TEST_F(PushWithoutJvmTest, EveryOperationLogsItsFailureAndNoCallbackRuns) {
    engine::LuaState lua;
    lua.DoString(R"(
        calls = 0
        local function cb() calls = calls + 1 end
        p = TPNSProxy.Instance
        p:RegisterPush(cb, cb); p:Unregister(cb, cb); p:BindAccount("a", cb, cb); p:AppendAccount("a", cb, cb)
        p:DelAccount("a", cb, cb); p:DelAllAccount(cb, cb); p:SetTag("t", cb, cb); p:DeleteTag("t", cb, cb)
        p:SetTags("op", {"t"}, cb, cb); p:AddTags("op", {"t"}, cb, cb); p:DeleteTags("op", {"t"}, cb, cb)
        p:CleanTags("op", cb, cb)
        tokens = tostring(p:GetToken()) .. " " .. tostring(p:GetOtherPushToken())
        p:CreateNotificationChannel("c", "n", true, true, true, "")
        p:CancelNotifaction(1); p:CancelAllNotifaction()
        p:AddLocalNotification(1, "t", "c", "20261224", "09", "00", "a"); p:AddLocalNotification(XGLocalMessage())
        p:SetAccessId(1); p:SetAccessKey("AK-never-logged")
        p:SetOppoPushAppKeyAndSecret(); p:SetOppoPushAppKeyAndSecret("ok-never-logged", "os-never-logged")
        p:SetMiPushAppIdAndKey(); p:SetMiPushAppIdAndKey("1", "mk-never-logged")
        p:SetMeizuPushAppIdAndKey(); p:SetMeizuPushAppIdAndKey("1", "zk-never-logged")
        p:EnableOtherPush(true); p:EnableDebug(true); p:ChangeHuaweiBadgeNum(2); p:ResetHuaweiBadgeNum()
        p.Receiver.OnSetTagResult = function(e) events = (events or "") .. e.Msg end
    )");
    StepFrames(3);
    lua_State* L = lua.L();
    lua_getglobal(L, "calls");
    EXPECT_EQ(lua_tointeger(L, -1), 0);
    lua_getglobal(L, "tokens");
    EXPECT_STREQ(lua_tostring(L, -1), "nil nil");
    lua_pop(L, 2);
    EXPECT_EQ(TPNSProxy::Instance()->PendingCount(), 0u);

    const std::string exceptions = ConsoleText(engine::LogChannel::Exception);
    EXPECT_NE(exceptions.find("TPNSProxy.Instance: the Java VM is off"), std::string::npos) << exceptions;
    const std::string errors = ConsoleText(engine::LogChannel::Error);
    for (const char* m : {"registerPush", "unregister", "bindAccount", "appendAccount", "delAccount", "delAllAccount", "setTag",
                          "deleteTag", "setTags", "addTags", "deleteTags", "cleanTags", "getToken", "getOtherPushToken",
                          "createNotificationChannel", "cancelNotifaction", "cancelAllNotifaction", "addLocalNotification",
                          "setAccessId", "setAccessKey", "setOppoPushAppKeyAndSecret", "setMiPushAppIdAndKey",
                          "setMeizuPushAppIdAndKey", "enableOtherPush", "enableDebug", "changeHuaweiBadgeNum",
                          "resetHuaweiBadgeNum", "registerReceiverCallback"})
        EXPECT_NE(errors.find(std::string("TPNSProxy.") + m + ": no Java push proxy"), std::string::npos) << m;
    EXPECT_EQ((exceptions + errors).find("never-logged"), std::string::npos);

    // Answers and events that reach the object all the same are routed as usual.
    auto proxy = TPNSProxy::Instance();
    std::string got;
    const std::string idx = proxy->GetXGICallbackIdx([&](std::string s) { got += "ok " + s; }, nullptr);
    EXPECT_EQ(idx, "1") << "failed calls used no id";
    player().SendMessage("TPNSProxy", "CommonSucCallback", idx + "#abc");
    player().SendMessage("TPNSProxy", "CommonSucCallback", idx + "#abc");
    player().SendMessage("TPNSProxy", "OnReceiverCallback", R"({"Type":"onSetTagResult","Data":"{\"Msg\":\"vip\"}"})");
    StepFrames(2);
    EXPECT_EQ(got, "ok abc");
    lua_getglobal(L, "events");
    EXPECT_STREQ(lua_tostring(L, -1), "vip");
    lua_pop(L, 1);
}

}  // namespace
}  // namespace kz9::test
