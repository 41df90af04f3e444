/*
 * Exercises the Lua exports of the net classes by running script text and comparing results as
 * strings. One test drives a whole session against a loopback server: a script holds the state
 * machine, C++ polls its Step function, and the globals it leaves are then inspected. The others
 * evaluate static members and send a command from a component into a script function. Chunks share
 * one Lua state, so globals such as p live on until TearDown closes them.
 */
#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "engine/lua/LuaCall.h"
#include "net/ClientCmd.h"
#include "engine/lua/LuaState.h"
#include "net/NetFixture.h"
#include "support/GameTestServer.h"

namespace kz9 {
namespace {

using test::PollUntil;

// Scripts reach the connection classes through the Lua host's state; frames come back through its
// receivers.
class NetLuaExportsTest : public test::EngineTest {
protected:
    // The engine comes up first, because LuaFrames creates a game object in it.
    void SetUp() override {
        EngineTest::SetUp();
        lua_ = std::make_unique<test::LuaFrames>();
    }
    void TearDown() override {
        // Closes and collects the connection while the Lua state and the engine are still up. The
        // check covers tests that create no p.
        lua_->Env().DoString("if p then p:Close(true) end p = nil collectgarbage()");
        lua_.reset();
        EngineTest::TearDown();
    }
    // Wraps the expression in a global function and returns its tostring, so true, nil and 2
    // compare as text. tostring looks at its first argument alone, so of several results the first
    // counts; cases that want the second use select(2, ...).
    std::string GlobalText(const std::string& expr) {
        lua_->Env().DoString("function _get() return tostring(" + expr + ") end");
        return lua_->Env().GetFunction("_get").Call<std::string>();
    }
    std::unique_ptr<test::LuaFrames> lua_;
    test::RecordCapture records_;
};

// A whole session driven from a script: connect, handshake, messages, heartbeat.
TEST_F(NetLuaExportsTest, ScriptsDriveAConnection) {
    auto server = test::GameTestServer::Start("127.0.0.1");
    ASSERT_TRUE(server);
    // Step makes at most one move per call and does not wait, so the C++ side can poll it. A
    // failed assert raises a Lua error, which ends the poll instead of letting it time out. In the
    // byte strings the first two bytes are the big-endian length of what follows: 0, 3, 5, 104, 98
    // is a frame of three bytes, kind 5 and "hb".
    lua_->Env().DoString(R"(
        frames = {}
        function ListenerToc(bytes, t) frames[#frames + 1] = {bytes, t, false} end
        function ListenerAllToc(bytes, t) frames[#frames + 1] = {bytes, t, true} end
        Client.CProto.ListenTypes:Add(4)
        p = ProtoLayer(256, string.char(0, 3, 5, 104, 98))
        p:SetType(4)
        p.client.connectback = false
        state = "connecting"
        function Step()
            if state == "connecting" then
                if p.client.connectback then
                    assert(p.client.connectbackResult, "connect failed")
                    assert(p.client.Connected)
                    p:DoConnect(string.char(0, 6, 2) .. "login")
                    state = "handshake"
                end
            elseif state == "handshake" then
                local r, pack = p:DoCheckConnectBack()
                if r == 2 then
                    answer = pack
                    assert(p:SendBytes(string.char(0, 3, 3, 65, 66)) == 1)
                    assert(p:SendBytes(string.char(0, 2, 4, 74)) == 2)
                    p:SendHeartbeat()
                    state = "running"
                else
                    assert(r == 0 and pack == nil)
                end
            elseif state == "running" then
                p:ReceiveAll()
                if #frames >= 3 then state = "done" end
            end
            return state
        end
    )");
    // Runs after connectback was set to false above, since that flag is what Step waits for.
    lua_->Env().DoString("p.client:Connect('127.0.0.1', " + std::to_string(server->Port()) + ", false)");
    auto step = lua_->Env().GetFunction("Step");
    ASSERT_TRUE(PollUntil([&] { return step.Call<std::string>() == "done"; }));
    // The handshake answer keeps its header: 10 is the kind byte plus the nine letters. Frames
    // given to the receivers below come without it.
    EXPECT_EQ(GlobalText("answer == string.char(0, 10, 2) .. 'connected'"), "true");
    // Kind 3 through ListenerToc, kind 4 (listened) through ListenerAllToc, the pong through ListenerToc.
    EXPECT_EQ(GlobalText("frames[1][1] == string.char(3, 65, 66) and not frames[1][3]"), "true");
    EXPECT_EQ(GlobalText("frames[1][2]"), "4");
    EXPECT_EQ(GlobalText("frames[2][1] == string.char(4, 74) and frames[2][3]"), "true");
    EXPECT_EQ(GlobalText("frames[3][1] == string.char(6, 104, 98) and not frames[3][3]"), "true");
    // Three frames came in, but the pong is not counted. On the sending side the two SendBytes
    // calls count, while the login and the heartbeat do not.
    EXPECT_EQ(GlobalText("p.RecvPackId"), "2");
    EXPECT_EQ(GlobalText("p.SendPackID"), "2");
    EXPECT_EQ(GlobalText("p.recvLen"), "0");
    EXPECT_EQ(GlobalText("pcall(function() p.recvLen = 1e6 end)"), "false");  // could point past the buffer
    EXPECT_EQ(GlobalText("p.client.IsSockeException"), "false");
    // The buffers as scripts read them: copies, since bytes cross as strings.
    EXPECT_EQ(GlobalText("p._heartPack == string.char(0, 3, 5, 104, 98)"), "true");
    // The receive buffer holds 64 reads of the size given to the constructor: 64 * 256 = 16384.
    EXPECT_EQ(GlobalText("#p.recvBuf .. ' ' .. #p._bufferCache"), "16384 256");
    EXPECT_EQ(GlobalText("p._bufferCache:find('hb', 1, true) ~= nil"), "true") << "the pong came in the last read";
    // The Lua "and" yields its second operand if the first is true, so "4" proves both the live
    // connection and the address family.
    EXPECT_EQ(GlobalText("p.client.client.Connected and p.client.client.AddressFamily"), "4");
    // nil is none: nothing sent or counted; "" is an empty frame and counts.
    EXPECT_EQ(GlobalText("p:SendBytes(nil) .. ' ' .. p.SendPackID"), "0 2");
    EXPECT_EQ(GlobalText("p:SendBytes('') .. ' ' .. p.SendPackID"), "3 3");
    // Closing with false drops the socket object but keeps the send counter at 3.
    lua_->Env().DoString("p:Close(false)");
    EXPECT_EQ(GlobalText("p.client.Connected"), "false");
    EXPECT_EQ(GlobalText("p.client.client"), "nil");
    EXPECT_EQ(GlobalText("p.SendPackID"), "3");
}

TEST_F(NetLuaExportsTest, StaticSurfaces) {
    // A C++ in-out argument comes back to Lua as an extra result. BytesToProto gets 4 bytes
    // holding one frame of 3, so its second result, the bytes left over, is 1.
    const std::pair<const char*, const char*> cases[] = {
        {"Client.CProto.PType_Pong", "6"},
        {"Client.CProto.PackHeadSize", "2"},
        {"Client.CProto.UnWrapperBytes(string.char(0, 1, 3), 3)", "1"},
        {"select(2, Client.CProto.BytesToProto(string.char(0, 1, 9, 0), 1, 4))", "1"},
        {"CryptoUtil.MD5Str('abc')", "900150983cd24fb0d6963f7d28e17f72"},
        {"CryptoUtil.HexStringToBytes('0aff') == string.char(10, 255)", "true"},
        {"CryptoUtil.BytesToHexString(string.char(0, 15, 160))", "000fa0"},
        {"#CryptoUtil.AESEncrypte(string.rep('x', 16), string.rep('k', 16), string.rep('i', 16))", "32"},
        {"CryptoUtil.SecretKey", "kz9DemoSecret15"},
        {"select(2, pcall(CryptoUtil.AESEncrypte, 'd', string.rep('k', 16), '')):find('IV', 1, true) ~= nil", "true"},
        {"SocketLayer.MakeEndPoint('127.0.0.1', 80)", "127.0.0.1"},
        {"select(2, SocketLayer.MakeEndPoint('::1', 80))", "6"},
        {"SocketLayer.IsSendApm", "true"},
    };
    for (auto [expr, expected] : cases) EXPECT_EQ(GlobalText(expr), expected) << expr;
}

TEST_F(NetLuaExportsTest, ClientCmdSendsCleanedTextsToTheCommandSlot) {
    lua_->Env().DoString("function SendClientCmd(c, a, b, d, t) sent = table.concat({c, a, b, d, t}, '|') end");
    auto cmd = engine::GameObject::Create("Debug")->AddComponent<ClientCmd>();
    EXPECT_EQ(cmd->Cmd + "|" + cmd->Param1 + "|" + cmd->Param2 + "|" + cmd->Param3, "lv:10|135|83|");
    cmd->Cmd = "  gm:\tadd item\r\n ";
    cmd->Param1 = "\n1\t2 ";
    cmd->Param3 = " \t\r\n";
    cmd->Type = 3;
    cmd->Send();
    // Tabs and line breaks are removed even inside the text, and outer spaces are trimmed, while
    // the space in "add item" stays. "\n1\t2 " becomes 12, the blank Param3 becomes empty, and
    // Param2 keeps its default 83.
    EXPECT_EQ(GlobalText("sent"), "gm:add item|12|83||3");
}

}  // namespace
}  // namespace kz9
