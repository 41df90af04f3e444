// The telemetry surface as scripts use it.
#include <gtest/gtest.h>

#include "engine/lua/LuaError.h"
#include "engine/lua/LuaState.h"
#include "support/EngineTest.h"
#include "telemetry/AppPerMonitoring.h"
#include "telemetry/FirstRecordMsg.h"
#include "telemetry/NewerEventMgr.h"

namespace kz9 {
namespace {

// Runs one script against the telemetry statics and then reads the same statics from C++, which
// shows that both sides work on shared state. A failed assert inside the script surfaces as a
// LuaError and is turned into a test failure carrying the script's message.
class TelemetryLuaTest : public test::EngineTest {};

TEST_F(TelemetryLuaTest, ScriptsReachTheRecordsAndEvents) {
    engine::LuaState lua;
    try {
        lua.DoString(R"(
            assert(MsgType.ApmDnsFail == 7001 and MsgType.MainHostKeyFile == 9996 and MsgType.None == 0)
            assert(NewerEventId.StartGame == 2000002 and NewerEventId.InitFirstLua == 2000006)
            assert(FirstRecordMsg.NewDeviceTag == "NewDeviceTag")
            FirstRecordMsg.suid = "u-42"
            FirstRecordMsg.selectServerId = 7
            FirstRecordMsg.Error("from script", MsgType.Hijack, false)
            FirstRecordMsg.Error("from script", MsgType.Hijack, false)
            assert(FirstRecordMsg.recordDic["from script"] == 1)
            FirstRecordMsg.IsNewRole = true
            FirstRecordMsg.Record2(MsgType.TestMsg, "role record")
            NewerEventMgr.version = "3.1"
            NewerEventMgr.FindRegionName("http://cdn.example.com/vorn_kr.txt")
            assert(NewerEventMgr.platform == "kr")
            local p = AppPerMonitoring.Inst
            p.timeout = 1234
            p.uid = "x&y"
            assert(string.find(p:PostUri(), "&uid=x%26y&", 1, true))
        )", "telemetry");
    } catch (const engine::LuaError& e) {
        FAIL() << e.what();
    }
    EXPECT_EQ(FirstRecordMsg::suid, "u-42");
    EXPECT_EQ(FirstRecordMsg::selectServerId, 7);
    // The two Error calls share one text and do not allow repeats, so they count once. Record2
    // adds the second record, because the script sets IsNewRole just before calling it.
    EXPECT_EQ(FirstRecordMsg::QueueCount(), 2u);
    EXPECT_EQ(NewerEventMgr::version, "3.1");
    // The script changed this through its local `p`, so Inst reaches scripts by reference.
    EXPECT_EQ(AppPerMonitoring::Inst.timeout, 1234);  // the host's instance, not a copy
}

}  // namespace
}  // namespace kz9
