/*
 * Holds the routing checks as data: a table of named functions that invoke the SDK front, push raw
 * text through a driver and then count what came back. The driver is the one seam, so the same
 * bodies run whatever carries the answers; a suite implements it and passes itself to run. The
 * cases share the front's static invoker, and several expect exact sizes of its registration
 * table, so each has to start with that table empty. An answer arrives after the call that asked
 * for it has returned, so a case settles the driver before it reads its counters.
 */
#pragma once
// The answer routing cases both clients pass: the desktop simulator here (SdkRoutingTest) and the
// Android client through the real JVM and the SDK's Java stand-in (jvm/SdkRoutingJvmTest). A driver
// says how raw answers reach the client's route and when the client's own answers have arrived.
#include <gtest/gtest.h>
#include <lua.hpp>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/console/Console.h"
#include "engine/lua/LuaState.h"
#include "sdk/PlatformRecords.h"
#include "sdk/QvSDK.h"
#include "support/EngineTest.h"

namespace kz9::test {

// SendRaw promises no delivery by itself, so a case that sends raw text calls Settle before it
// checks anything.
struct SdkRoutingDriver {
    virtual ~SdkRoutingDriver() = default;
    // A text sent as it stands through the client's answer route.
    virtual void SendRaw(const std::string& text) = 0;
    // Every answer the client has sent so far has been delivered.
    virtual void Settle() = 0;
};

// The name becomes part of a GoogleTest name, so it must be unique and hold only letters, digits
// and underscores. A failed ASSERT_ inside run leaves that function only; the suite's code after
// run still executes.
struct SdkRoutingCase {
    const char* name;
    std::function<void(SdkRoutingDriver&)> run;
};

inline QvInvoker& Invoker() { return QvSDK::invoker(); }

// The pointer is shared so that a case can keep the parameter and read the id that invoke writes
// into it.
inline std::shared_ptr<QvParam> Param(std::initializer_list<std::pair<const char*, const char*>> kv) {
    auto p = std::make_shared<QvParam>();
    for (auto& [k, v] : kv) p->put(std::string(k), std::string(v));
    return p;
}

// Errors and exceptions are read from separate channels, so a case can require a logged error and
// still require that nothing was thrown into the message pump.
inline std::string Errors() { return EngineTest::ConsoleText(engine::LogChannel::Error); }
inline std::string Exceptions() { return EngineTest::ConsoleText(engine::LogChannel::Exception); }

// As a function-local static the table is built at the first call, so it does not depend on the
// order in which globals of different source files are initialised.
inline const std::vector<SdkRoutingCase>& SdkRoutingCases() {
    static const std::vector<SdkRoutingCase> cases = {
        {"AnswersWithoutAnIdOrWithAnUnknownIdAreIgnored",
         [](SdkRoutingDriver& d) {
             // The callback refers to this local and stays registered when the case returns, so no
             // answer may be delivered between that point and the reset of the statics.
             int calls = 0;
             QvSDK::invoke(std::string("setCallbackLoginState"), nullptr, [&](int, QvText, QvText) { ++calls; });
             ASSERT_EQ(Invoker().BackCount(), 1u);
             // Each text lacks a usable id in its own way, for example no id, an id that was not
             // given out, a null id in capitals, or an array in place of an object.
             for (const char* raw : {R"({"code":1,"msg":"no id"})", R"({"_id_":"637412345678901234_1520394","code":1})",
                                     R"({"_ID_":null,"code":1})", "plain text", "", "[1,2]"})
                 d.SendRaw(raw);
             d.Settle();
             // Zero also shows that registering a login listener brings no answer of its own.
             EXPECT_EQ(calls, 0);
             EXPECT_EQ(Invoker().BackCount(), 1u) << "an ignored answer removed a live registration";
             EXPECT_EQ(Exceptions(), "");
         }},
        {"AMalformedAnswerIsLoggedAndDroppedAndLaterAnswersStillArrive",
         [](SdkRoutingDriver& d) {
             std::vector<int> codes;
             QvSDK::invoke(std::string("setCallbackLoginState"), nullptr,
                           [&](int c, QvText, QvText) { codes.push_back(c); });
             // Cut off after the key, cut off before the closing brace, single quotes, and \x,
             // which is not a JSON escape.
             for (const char* raw : {R"({"_id_":)", R"({"_id_":"x","code":1)", "{'_id_':'x'}", R"({"a":"\x"})"})
                 d.SendRaw(raw);
             // Sent behind the bad texts and before Settle, so its code 1 shows that they did not
             // stop delivery. It has no callback of its own; the login listener hears it.
             QvSDK::invoke(std::string("login"), nullptr, nullptr);
             d.Settle();
             EXPECT_EQ(codes, std::vector<int>{1});
             EXPECT_EQ(Invoker().BackCount(), 1u);
             EXPECT_NE(Errors().find("QvJson QvResult.fromJson: not JSON"), std::string::npos) << Errors();
             EXPECT_EQ(Exceptions(), "") << "a malformed answer reached the message pump";
         }},
        {"KeepInAnyLetterCaseKeepsTheRegistrationAndOneDoesNot",
         [](SdkRoutingDriver& d) {
             // In this order each true request "_keep_" first clears what the previous case kept.
             struct K {
                 const char* keep;
                 bool kept;
             } keeps[] = {{"TRUE", true}, {"True", true}, {"true", true}, {"1", false}, {"false", false}};
             for (const K& k : keeps) {
                 // A kept registration still refers to this counter when the pass is over, so the
                 // next pass must clear it. A list ending on a kept value would leave a dead
                 // reference in the table.
                 int calls = 0;
                 QvSDK::invoke(std::string("release"), Param({{"_keep_", k.keep}}),
                               [&](int, QvText, QvText) { ++calls; });
                 d.Settle();
                 EXPECT_EQ(calls, 1) << k.keep;
                 // Over the five passes the count reads 1, 1, 1, 0, 0: a kept entry replaces the
                 // earlier one instead of joining it, and the pass with "1" leaves neither the old
                 // entry nor its own.
                 EXPECT_EQ(Invoker().BackCount(), k.kept ? 1u : 0u) << "_keep_ " << k.keep;
             }
             // A kept login listener hears every answer.
             std::vector<int> codes;
             // No "_keep_" is passed here, yet the registration outlives its first answer: two
             // logins and a logout give 1, 1, 5.
             QvSDK::invoke(std::string("setCallbackLoginState"), nullptr,
                           [&](int c, QvText, QvText) { codes.push_back(c); });
             QvSDK::invoke(std::string("login"), nullptr, nullptr);
             d.Settle();
             QvSDK::invoke(std::string("login"), nullptr, nullptr);
             QvSDK::invoke(std::string("logout"), nullptr, nullptr);
             d.Settle();
             EXPECT_EQ(codes, (std::vector<int>{1, 1, 5}));
         }},
        {"ACallbackThatRaisesAScriptErrorLosesNoLaterAnswer",
         [](SdkRoutingDriver& d) {
             engine::LuaState lua;
             // The listener stores the code before it raises, and raises only while got has one
             // entry. So the first login leaves 1 and an error, logout adds 5, and release adds
             // 100 + 1 = 101.
             lua.DoString(R"(
                 got = {}
                 QvSDK.QvSDK.invoke("setCallbackLoginState", nil, function(code, msg, data)
                     got[#got + 1] = code
                     if #got == 1 then error("boom in the login listener") end
                 end)
                 QvSDK.QvSDK.invoke("login", nil)
                 QvSDK.QvSDK.invoke("logout", nil)
                 QvSDK.QvSDK.invoke("release", nil, function(code) got[#got + 1] = 100 + code end)
             )");
             d.Settle();
             lua.DoString("result = table.concat(got, ',')");
             lua_State* L = lua.L();
             lua_getglobal(L, "result");
             // The text belongs to Lua and is sure to live only while the value is on the stack,
             // so the pop comes after the comparison.
             EXPECT_STREQ(lua_tostring(L, -1), "1,5,101");
             lua_pop(L, 1);
             EXPECT_NE(Exceptions().find("boom in the login listener"), std::string::npos) << Exceptions();
             // A reset in the suite's TearDown would come too late, since lua is destroyed when
             // this function returns.
             QvSDK::ResetStatics();  // the Lua callbacks go before the state
         }},
        {"IdsNeverCollideAcross100000Registrations",
         [](SdkRoutingDriver&) {
             std::set<std::string> ids;
             for (int i = 0; i < 100000; ++i) {
                 // A new parameter for each pass, because the id is written into it. A missing id
                 // would read as the same text each time and make the set too small.
                 auto p = Param({{"uid", "u1"}});
                 QvSDK::invoke(std::string("logLoginFinish"), p, [](int, QvText, QvText) {});
                 ids.insert(p->get(QvParam::KEY_ID).value_or(""));
             }
             EXPECT_EQ(ids.size(), 100000u);
             // Nothing is settled in this case, so the count is that of the registrations as they
             // were made.
             EXPECT_EQ(Invoker().BackCount(), 100000u);
             const std::string& one = *ids.begin();
             auto bar = one.find('_');
             ASSERT_NE(bar, std::string::npos);
             // With the bar at index 18 in a text of 26 characters, 26 - 18 - 1 = 7 digits follow
             // it.
             EXPECT_EQ(one.size() - bar - 1, 7u) << one;  // ticks "_" seven digits from 1000000
             EXPECT_EQ(one[bar + 1], '1') << one;
         }},
        {"ObserversAndCallbackTargetsAreCalledInOrder",
         [](SdkRoutingDriver& d) {
             std::vector<std::string> order;
             // Observers belong to the class and not to one invoker, and these refer to the local
             // order, so none may be called after this case returns.
             QvInvoker::ObserveOnInvoke +=
                 [&](QvText api, std::shared_ptr<QvParam>) { order.push_back("invoke1 " + *api); };
             QvInvoker::ObserveOnInvoke +=
                 [&](QvText api, std::shared_ptr<QvParam>) { order.push_back("invoke2 " + *api); };
             QvInvoker::ObserveOnCallback +=
                 [&](QvText, int code, QvText, QvText) { order.push_back("seen1 " + std::to_string(code)); };
             QvInvoker::ObserveOnCallback +=
                 [&](QvText, int code, QvText, QvText) { order.push_back("seen2 " + std::to_string(code)); };
             QvBack back = [&](int code, QvText, QvText) { order.push_back("back1 " + std::to_string(code)); };
             // Joins a second target to the same callback, so one registration and one answer call
             // both.
             back += QvBack([&](int code, QvText, QvText) { order.push_back("back2 " + std::to_string(code)); });
             QvSDK::invoke(std::string("release"), Param({{"code", "-2"}}), back);
             order.push_back("sent");
             d.Settle();
             // The invoke observers run inside the call, before "sent". The rest waits for
             // delivery, where the callback observers come before the callback's own targets.
             EXPECT_EQ(order, (std::vector<std::string>{"invoke1 release", "invoke2 release", "sent", "seen1 -2",
                                                        "seen2 -2", "back1 -2", "back2 -2"}));
         }},
        {"DataIsNullWhenAbsentAndTheRecordsJsonWhenGiven",
         [](SdkRoutingDriver& d) {
             std::vector<QvText> data;
             QvSDK::invoke(std::string("setCallbackLoginState"), nullptr,
                           [&](int, QvText, QvText s) { data.push_back(s); });
             QvSDK::invoke(std::string("release"), nullptr, [&](int, QvText, QvText s) { data.push_back(s); });
             // Settling here puts the release answer in data[0], so that the login answer sent
             // afterwards lands in data[1].
             d.Settle();
             QvSDK::invoke(std::string("login"), Param({{"uid", "u_777"}, {"name", "Hero"}}), nullptr);
             d.Settle();
             ASSERT_EQ(data.size(), 2u);
             // The streamed *data[0] is evaluated only if the check fails, which is when there is
             // a value to show.
             EXPECT_FALSE(data[0].has_value()) << *data[0];
             ASSERT_TRUE(data[1].has_value());
             QvUser user(data[1]);
             EXPECT_EQ(user.uid, "u_777") << *data[1];
             EXPECT_TRUE(user.IsAvail());
             EXPECT_EQ(user.name, "Hero") << *data[1];  // "Name" from the Java side: read ignoring case
         }},
        {"ANewerLoginListenerReplacesTheOlderOne",
         [](SdkRoutingDriver& d) {
             int older = 0, newer = 0;
             // Kept only for its id, which is needed below to address the replaced registration.
             auto first = std::make_shared<QvParam>();
             QvSDK::invoke(std::string("setCallbackLoginState"), first, [&](int, QvText, QvText) { ++older; });
             // The API name compares ignoring case when older registrations are cleared.
             QvSDK::invoke(std::string("SETCALLBACKLOGINSTATE"), nullptr, [&](int, QvText, QvText) { ++older; });
             QvSDK::invoke(std::string("setCallbackLoginState"), nullptr, [&](int, QvText, QvText) { ++newer; });
             EXPECT_EQ(Invoker().BackCount(), 1u);
             // Aimed at the first listener's id: that entry must be gone from the table, not
             // merely passed over when a login answer is routed. newer therefore counts the login
             // alone.
             d.SendRaw(R"({"_id_":")" + first->get(QvParam::KEY_ID).value_or("") + R"(","code":1})");
             QvSDK::invoke(std::string("login"), nullptr, nullptr);
             d.Settle();
             EXPECT_EQ(older, 0);
             EXPECT_EQ(newer, 1);
         }},
    };
    return cases;
}

inline std::string SdkRoutingCaseName(const ::testing::TestParamInfo<SdkRoutingCase>& info) { return info.param.name; }

}  // namespace kz9::test
