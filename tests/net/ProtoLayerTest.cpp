/*
 * Tests the framing of ProtoLayer and CProto, mostly over a real loopback connection on IPv4 and
 * IPv6. The server writes raw bytes, ReceiveAll moves them into the receive buffer and hands
 * complete frames to the Lua receivers, and the tests compare deliveries, packet counters and the
 * bytes still buffered. Delivery happens inside ReceiveAll on the test's own thread, so tests poll
 * and pump until the expected state is reached. A frame is a two-byte big-endian length followed
 * by a kind byte and its content. The last tests call CProto and an unconnected ProtoLayer
 * directly.
 */
#include <gtest/gtest.h>

#include <lua.hpp>

#include "net/CProto.h"
#include "net/NetFixture.h"
#include "net/ProtoLayer.h"
#include "support/GameTestServer.h"
#include "base/MsgType.h"

namespace kz9 {
namespace {

using namespace std::chrono_literals;
using Client::CProto;
using net::GameServer;
using test::Bytes;
using test::Concat;
using test::GameTestServer;
using test::PollUntil;

class ProtoLayerTest : public test::LoopbackEngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        server_ = GameTestServer::Start(GetParam());
        // Skipping returns from SetUp, so lua_ stays null; TearDown still runs and copes with
        // that. A machine without IPv6 passes the IPv4 half this way.
        if (!server_) GTEST_SKIP() << GetParam() << " cannot be bound here";
        lua_ = std::make_unique<test::LuaFrames>();
    }
    // The connection goes before the Lua host it delivers to, and the engine last, in reverse
    // order of creation.
    void TearDown() override {
        proto_.reset();
        lua_.reset();
        EngineTest::TearDown();
    }
    // Connecting is asynchronous, so this waits for the client's result and then for the server to
    // have accepted; a SendRaw right after it therefore has a connection to write to. It uses
    // EXPECT because ASSERT cannot be used in a function that returns a value. The type 7 set here
    // is the tag scripts receive with each frame.
    ProtoLayer& Connect(int bufferSize = 1024) {
        proto_ = std::make_unique<ProtoLayer>(bufferSize, GameServer::Frame(5, "hb"));
        proto_->SetType(7);
        proto_->client.Connect(GetParam(), server_->Port(), false);
        EXPECT_TRUE(PollUntil([&] { return proto_->client.connectback.load(); }));
        EXPECT_TRUE(proto_->client.connectbackResult);
        EXPECT_TRUE(server_->WaitForConnections(1));
        return *proto_;
    }
    // ReceiveAll every millisecond until `frames` deliveries reached the scripts.
    bool PumpUntilDelivered(int frames, std::chrono::milliseconds timeout = 5s) {
        return PollUntil([&] { return lua_->Count() >= frames; }, timeout, [&] { proto_->ReceiveAll(); });
    }
    // For input that does not complete a frame: nothing is delivered then, so recvLen is the sign
    // that the bytes have arrived.
    bool PumpUntilBuffered(int bytes) {
        return PollUntil([&] { return proto_->recvLen >= bytes; }, 5s, [&] { proto_->ReceiveAll(); });
    }

    std::unique_ptr<GameTestServer> server_;
    std::unique_ptr<test::LuaFrames> lua_;
    std::unique_ptr<ProtoLayer> proto_;
    test::RecordCapture records_;
};

TEST_P(ProtoLayerTest, DeliversTheBodyWithKindByteAndTag) {
    auto& p = Connect();
    // The length 3 covers the kind byte 0x03 and the two content bytes. Scripts get those three
    // bytes without the header.
    server_->SendRaw(Bytes({0x00, 0x03, 0x03, 0xAA, 0xBB}));
    ASSERT_TRUE(PumpUntilDelivered(1));
    EXPECT_EQ(lua_->Count(), 1);
    EXPECT_EQ(lua_->Body(1), "\x03\xAA\xBB");
    EXPECT_EQ(lua_->SocketType(1), 7);
    EXPECT_FALSE(lua_->ViaAll(1));
    EXPECT_EQ(p.RecvPackId, 1);
    EXPECT_EQ(p.recvLen, 0);
}

TEST_P(ProtoLayerTest, KindsRouteAndCountAsTheProtocolSays) {
    CProto::ListenTypes = {2, 9};
    struct Case {
        int kind;
        const char* receiver;  // "toc", "all" or "" (dropped)
        bool counted;
    };
    // Kinds 2 and 9 go to the all receiver because they are in ListenTypes, while 3 and 6 reach
    // the plain one without being listed. Being dropped and being counted are separate matters: 4,
    // 0 and 255 are dropped yet counted, 6 is delivered but not counted, and 5 is neither.
    const Case cases[] = {
        {3, "toc", true}, {6, "toc", false}, {4, "", true}, {5, "", false},
        {2, "all", true}, {9, "all", true},  {0, "", true}, {255, "", true},
    };
    auto& p = Connect();
    std::vector<std::uint8_t> burst;
    int expectedCount = 0;
    for (const auto& c : cases) {
        auto f = GameServer::Frame(static_cast<std::uint8_t>(c.kind), "#" + std::to_string(c.kind));
        burst.insert(burst.end(), f.begin(), f.end());
        expectedCount += c.counted;
    }
    burst.insert(burst.end(), {0x00, 0x02, 0x03, 'z'});  // a last frame marks the end
    server_->SendRaw(burst);
    // Dropped frames leave no trace in got, and waiting for a number of deliveries could stop
    // before a surplus one. Seeing the marker last proves that the whole burst was handled.
    ASSERT_TRUE(PollUntil([&] { return lua_->Count() > 0 && lua_->Body(lua_->Count()) == "\x03z"; }, 5s,
                          [&] { p.ReceiveAll(); }));
    int i = 1;
    for (const auto& c : cases) {
        if (std::string(c.receiver).empty()) continue;
        SCOPED_TRACE(c.kind);
        ASSERT_LE(i, lua_->Count());
        EXPECT_EQ(lua_->Body(i), std::string(1, char(c.kind)) + "#" + std::to_string(c.kind));
        EXPECT_EQ(lua_->ViaAll(i), std::string(c.receiver) == "all");
        ++i;
    }
    // Four cases are delivered, so i ends at 5, which is also the marker's index. Six cases are
    // counted, and the marker makes RecvPackId 7.
    EXPECT_EQ(lua_->Count(), i);  // plus the end marker
    EXPECT_EQ(p.RecvPackId, expectedCount + 1);
}

TEST_P(ProtoLayerTest, FramesSplitAtEveryBytePositionArriveWhole) {
    auto& p = Connect();
    // Both frames take 8 bytes: two of header, one of kind and five of text. The cuts run from 1
    // to 15 through the stream of 16 and so fall inside headers, inside bodies and between the
    // frames.
    const auto stream = Concat({GameServer::Frame(3, "first"), GameServer::Frame(6, "pong!")});
    int delivered = 0;
    for (std::size_t cut = 1; cut < stream.size(); ++cut) {
        SCOPED_TRACE(cut);
        server_->SendRaw({stream.begin(), stream.begin() + long(cut)});
        // Bytes taken so far: whole first frames delivered (8 bytes each) plus what waits in the buffer.
        ASSERT_TRUE(PollUntil([&] { return 8 * (lua_->Count() - delivered) + p.recvLen == int(cut); }, 5s,
                              [&] { p.ReceiveAll(); }));
        // At cut 11 the first frame is out and 3 bytes wait, 8 + 3 = 11. The second part is sent
        // after that state is seen, so the two parts cannot merge into one read.
        EXPECT_EQ(lua_->Count() - delivered, cut >= 8 ? 1 : 0);
        server_->SendRaw({stream.begin() + long(cut), stream.end()});
        ASSERT_TRUE(PumpUntilDelivered(delivered + 2));
        EXPECT_EQ(lua_->Body(delivered + 1), "\x03" "first");
        EXPECT_EQ(lua_->Body(delivered + 2), "\x06pong!");
        EXPECT_EQ(p.recvLen, 0);
        delivered += 2;
    }
    EXPECT_EQ(p.RecvPackId, int(stream.size()) - 1);  // one counted frame per round; pongs are not
}

TEST_P(ProtoLayerTest, TenThousandFramesInOneBurstArriveInOrder) {
    auto& p = Connect();
    // With 16-byte bodies a frame takes 18 bytes, 180000 in total. That is more than the 65536
    // bytes buffered for reads of 1024, so the buffer has to be emptied and refilled, with frames
    // lying across reads.
    server_->Burst(10000, 16);
    ASSERT_TRUE(PumpUntilDelivered(10000, 20s));
    EXPECT_EQ(lua_->Count(), 10000);
    // Bytes 2 to 5 of a body hold the frame's index, big-endian and starting at 0, while Lua rows
    // start at 1. Row 300 must carry 0, 0, 1, 43, which is 299. A lost, repeated or swapped frame
    // raises bad.
    lua_->Run(R"(
        bad = 0
        for i, f in ipairs(got) do
            local b1, b2, b3, b4 = f.body:byte(2, 5)
            if #f.body ~= 16 or f.kind ~= 3 or ((b1 * 256 + b2) * 256 + b3) * 256 + b4 ~= i - 1 then bad = bad + 1 end
        end
    )");
    lua_getglobal(lua_->L(), "bad");
    EXPECT_EQ(lua_tointeger(lua_->L(), -1), 0);
    lua_pop(lua_->L(), 1);
    EXPECT_EQ(p.RecvPackId, 10000);
    EXPECT_EQ(p.recvLen, 0);
}

TEST_P(ProtoLayerTest, ServerSideRandomSplitsKeepEveryFrame) {
    auto& p = Connect();
    server_->SplitRandom(42);
    server_->SetPieceDelay(0);
    // Everything is sent before the first receive, so the echoes pile up in pieces that do not
    // follow frame borders. Kind 3 counts in both directions, hence 300 in both counters.
    for (int i = 0; i < 300; ++i) p.SendBytes(GameServer::Frame(3, "echo-" + std::to_string(i)));
    ASSERT_TRUE(PumpUntilDelivered(300));
    for (int i = 0; i < 300; ++i) ASSERT_EQ(lua_->Body(i + 1), "\x03" "echo-" + std::to_string(i));
    EXPECT_EQ(p.SendPackID, 300);
    EXPECT_EQ(p.RecvPackId, 300);
}

TEST_P(ProtoLayerTest, HeaderAloneWaitsAndEmptyFramesAreSkipped) {
    auto& p = Connect();
    server_->SendRaw(Bytes({0x00, 0x05}));
    ASSERT_TRUE(PumpUntilBuffered(2));
    // The header announces 5 bytes, none of which are there yet. TryRecv must leave the header in
    // the buffer, or the bytes sent next would be read as a new length.
    EXPECT_EQ(p.TryRecv(), CProto::PType_None);
    EXPECT_EQ(p.recvLen, 2);
    // The first five bytes complete the waiting frame. Then come two empty frames, the frame "e"
    // and one more empty frame. Empty ones are consumed without delivery or count, so RecvPackId
    // is 2 and even the trailing one leaves nothing buffered.
    server_->SendRaw(Bytes({0x03, 'a', 'b', 'c', 'd', 0x00, 0x00, 0x00, 0x00, 0x00, 0x02, 0x03, 'e', 0x00, 0x00}));
    ASSERT_TRUE(PumpUntilDelivered(2));
    EXPECT_EQ(lua_->Count(), 2);
    EXPECT_EQ(lua_->Body(1), "\x03" "abcd");
    EXPECT_EQ(lua_->Body(2), "\x03" "e");
    EXPECT_EQ(p.RecvPackId, 2);
    EXPECT_EQ(p.recvLen, 0);
}

TEST_P(ProtoLayerTest, HandshakeAnswersGoToTheCallerOnly) {
    auto& p = Connect();
    // An arbitrary nonzero value, so that the reset to 0 by DoConnect can be seen.
    p.RecvPackId = 5;
    p.DoConnect(GameServer::Frame(2, "login"));
    std::vector<std::uint8_t> pack;
    ASSERT_TRUE(PollUntil([&] { return p.DoCheckConnectBack(pack) == 2; }));
    // The caller gets the whole frame, header included, unlike the scripts.
    EXPECT_EQ(pack, GameServer::Frame(2, "connected"));
    EXPECT_EQ(p.RecvPackId, 0);
    EXPECT_EQ(lua_->Count(), 0);

    // An answer and a message in one write: the message stays buffered for ReceiveAll.
    const auto message = GameServer::Frame(3, "after");
    server_->SendRaw(Concat({GameServer::Frame(2, "again"), message}));
    ASSERT_TRUE(PollUntil([&] { return p.DoCheckReconnectBack(pack) == 2; }));
    EXPECT_EQ(pack, GameServer::Frame(2, "again"));
    // Taking the answer must remove exactly its own bytes: the 8 bytes of "after" remain, and no
    // receiver has run yet.
    EXPECT_EQ(p.recvLen, int(message.size()));
    EXPECT_EQ(lua_->Count(), 0);
    p.ReceiveAll();
    ASSERT_EQ(lua_->Count(), 1);
    EXPECT_EQ(lua_->Body(1), "\x03" "after");

    EXPECT_EQ(p.SendBytes({}), 1);  // an empty frame counts; it puts no bytes on the wire
    EXPECT_EQ(p.SendBytes(GameServer::Frame(3, "m1")), 2);
    EXPECT_EQ(p.SendBytes(GameServer::Frame(3, "m2")), 3);
    // The three deliveries are "after" and the server's echoes of m1 and m2.
    ASSERT_TRUE(PumpUntilDelivered(3));

    // A break, then the reconnect keeps both counters; only Close(true) resets them.
    p.Close(false);
    EXPECT_EQ(p.recvLen, 0);
    EXPECT_EQ(p.SendPackID, 3);
    EXPECT_EQ(p.SendBytes(GameServer::Frame(3, "dropped")), 4);  // counted though the socket is down
    const int received = p.RecvPackId;
    EXPECT_GT(received, 0);
    // The flag is still true from the first connection unless cleared, and the poll below would
    // then succeed before the new attempt has finished.
    p.client.connectback = false;
    p.client.Connect(GetParam(), server_->Port(), false);
    ASSERT_TRUE(PollUntil([&] { return p.client.connectback.load(); }));
    p.DoReconnect(GameServer::Frame(2, "reconnect 1"));
    ASSERT_TRUE(PollUntil([&] { return p.DoCheckReconnectBack(pack) == 2; }));
    EXPECT_EQ(pack, GameServer::Frame(2, "reconnected"));
    // DoReconnect leaves RecvPackId alone, where DoConnect set it to 0 above.
    EXPECT_EQ(p.RecvPackId, received);
    EXPECT_EQ(p.SendPackID, 4);
    p.Close(true);
    EXPECT_EQ(p.SendPackID, 0);
    EXPECT_EQ(p.RecvPackId, 0);
    // A frame sent while the socket was down must not be queued and slip out on the new
    // connection. The line after it checks that deliberate closes and reconnects produce no
    // telemetry.
    for (const auto& body : server_->ReceivedBodies()) EXPECT_NE(body, "\x03" "dropped");
    EXPECT_TRUE(records_.Records().empty());
}

TEST_P(ProtoLayerTest, HeartbeatIsAnsweredAndNotCounted) {
    auto& p = Connect();
    p.SendHeartbeat();
    ASSERT_TRUE(PumpUntilDelivered(1));
    // The heartbeat frame given in Connect has kind 5, and the answer brings its content back
    // under kind 6. Neither direction touches a counter.
    EXPECT_EQ(lua_->Body(1), "\x06hb");
    EXPECT_EQ(p.SendPackID, 0);
    EXPECT_EQ(p.RecvPackId, 0);
}

// A frame longer than the receive buffer is never written past it: the connection is broken.
TEST_P(ProtoLayerTest, FrameLargerThanTheBufferBreaksTheConnection) {
    auto& p = Connect(16);  // reads of 16 bytes, 1024 buffered
    ASSERT_EQ(p.Capacity(), 1024u);
    // A frame that fills the buffer exactly still arrives.
    std::string full(1022, 'f');
    // The 1022 body bytes and the two header bytes make exactly 1024. The first body byte is the
    // kind, so it is set to 3 to have the frame delivered.
    full[0] = 3;
    server_->SendRaw(GameServer::FrameOfBody(full));
    ASSERT_TRUE(PumpUntilDelivered(1));
    EXPECT_EQ(lua_->Body(1), full);

    // One byte more than above: with its header this frame needs 1025 bytes and could not be
    // completed in the buffer, however often it is read.
    std::string tooBig(1023, 'x');
    tooBig[0] = 3;
    server_->SendRaw(Concat({GameServer::Frame(3, "before"), GameServer::FrameOfBody(tooBig), GameServer::Frame(3, "after")}));
    ASSERT_TRUE(PollUntil([&] { return p.client.IsSockeException.load(); }, 5s, [&] { p.ReceiveAll(); }));
    // The frames so far are the full one and "before". A frame ahead of the bad one in the same
    // write is still delivered.
    EXPECT_EQ(lua_->Count(), 2);
    EXPECT_EQ(lua_->Body(2), "\x03" "before");
    EXPECT_EQ(p.recvLen, 0);
    auto r = records_.OfType(MsgType::SocketReceiveException);
    // Exactly one record, although the poll may call ReceiveAll again after the break.
    ASSERT_EQ(r.size(), 1u);
    EXPECT_NE(r[0].text.find("a frame of 1025 bytes does not fit the receive buffer of 1024 bytes"), std::string::npos)
        << r[0].text;
    // Nothing after the bad frame is taken for a frame.
    std::this_thread::sleep_for(10ms);
    p.ReceiveAll();
    EXPECT_EQ(lua_->Count(), 2);

    // The server's bad-length command on a fresh connection does the same.
    p.Close(false);
    // A leftover true in either flag would satisfy the polls below at once.
    p.client.IsSockeException = false;
    p.client.connectback = false;
    p.client.Connect(GetParam(), server_->Port(), false);
    ASSERT_TRUE(PollUntil([&] { return p.client.connectback.load(); }));
    p.DoConnect(GameServer::Frame(2, "x"));
    std::vector<std::uint8_t> pack;
    ASSERT_TRUE(PollUntil([&] { return p.DoCheckConnectBack(pack) == 2; }));
    // Sent after the handshake answer has been taken out, so the break that follows can only come
    // from the bad length.
    server_->SendBadLength();
    ASSERT_TRUE(PollUntil([&] { return p.client.IsSockeException.load(); }, 5s, [&] { p.ReceiveAll(); }));
    EXPECT_EQ(lua_->Count(), 2);
}

// A script error in a receiver leaves the buffer consistent: the next ReceiveAll goes on with the
// frame after the one that failed.
TEST_P(ProtoLayerTest, ScriptErrorInAReceiverPropagatesAndLosesNothingAfter) {
    auto& p = Connect();
    // The receiver stores a body after the check, so the failing frame leaves no row. b:sub(2)
    // skips the kind byte.
    lua_->Run("function ListenerToc(b, t) if b:sub(2) == 'boom' then error('bad frame') end got[#got + 1] = {body = b} end");
    server_->SendRaw(Concat({GameServer::Frame(3, "one"), GameServer::Frame(3, "boom"), GameServer::Frame(3, "three")}));
    bool threw = false;
    // The exception is caught inside the pump step, so the poll goes on until the expected message
    // is seen. An error with another text leaves threw false and the poll runs into its timeout.
    ASSERT_TRUE(PollUntil([&] { return threw; }, 5s, [&] {
        try {
            p.ReceiveAll();
        } catch (const std::exception& e) {
            threw = std::string(e.what()).find("bad frame") != std::string::npos;
        }
    }));
    // "three" was still buffered when the exception left ReceiveAll. "boom" must already be out of
    // the buffer by then, otherwise this call would throw again.
    p.ReceiveAll();
    ASSERT_EQ(lua_->Count(), 2);
    EXPECT_EQ(lua_->Body(1), "\x03one");
    EXPECT_EQ(lua_->Body(2), "\x03three");
    EXPECT_EQ(p.recvLen, 0);
}

// Test name suffixes may hold only letters, digits and underscores, so the addresses are mapped to
// names.
INSTANTIATE_TEST_SUITE_P(Loopback, ProtoLayerTest, ::testing::ValuesIn(test::kLoopbacks),
                         [](const auto& info) { return std::string(info.param) == "::1" ? "IPv6" : "IPv4"; });

using CProtoTest = test::EngineTest;

TEST_F(CProtoTest, UnWrapperBytesNeedsTheWholeFrame) {
    struct Case {
        std::vector<std::uint8_t> buffer;
        int recvLen;
        int expected;
    };
    // The result is the body length once the whole frame is there, otherwise -1. Read
    // little-endian, 01 00 would mean 1 and the fifth row would wrongly pass as complete. The last
    // row claims more bytes than the vector holds and must be refused, not read.
    const Case cases[] = {
        {{}, 0, -1},
        {{0x00, 0x01}, 2, -1},                    // header only
        {{0x00, 0x01, 0x03}, 3, 1},
        {{0x00, 0x02, 0x03}, 3, -1},              // one body byte missing
        {{0x01, 0x00, 0x03}, 3, -1},              // big-endian: 256
        {{0x00, 0x01, 0x03, 0x09}, 4, 1},
        {{0x00, 0x01, 0x03}, 5, -1},              // recvLen beyond the buffer
    };
    for (const auto& c : cases) EXPECT_EQ(CProto::UnWrapperBytes(c.buffer, c.recvLen), c.expected);
}

TEST_F(CProtoTest, BytesToProtoCutsTheFirstFrameAndMovesTheRest) {
    test::LuaFrames lua;
    // Eleven bytes: an empty frame, a pong of 4, a frame of kind 4 also of 4, and half a header.
    // The first call skips the empty frame and takes the pong, leaving 11 - 2 - 4 = 5. The second
    // removes the unlistened frame and leaves 1, which is too short for a header, so the third
    // finds nothing.
    auto buffer = Concat({Bytes({0x00, 0x00}), GameServer::Frame(6, "p"), GameServer::Frame(4, "j"), Bytes({0x00})});
    int recvLen = int(buffer.size());
    EXPECT_EQ(CProto::BytesToProto(buffer, 9, recvLen), 6);
    EXPECT_EQ(recvLen, 5);
    // The remaining bytes move to the front, and recvLen tells how many of them are valid.
    EXPECT_EQ(std::vector<std::uint8_t>(buffer.begin(), buffer.begin() + 5), Concat({GameServer::Frame(4, "j"), Bytes({0x00})}));
    EXPECT_EQ(CProto::BytesToProto(buffer, 9, recvLen), 4);  // not listened: dropped
    EXPECT_EQ(recvLen, 1);
    EXPECT_EQ(CProto::BytesToProto(buffer, 9, recvLen), CProto::PType_None);
    ASSERT_EQ(lua.Count(), 1);
    EXPECT_EQ(lua.Body(1), "\x06p");
    EXPECT_EQ(lua.SocketType(1), 9);
}

TEST(ProtoLayerConstructionTest, RejectsBufferSizesOutOfRange) {
    // Zero, negative sizes and anything above 1 << 24 are refused at construction, which bounds
    // the buffer of 64 times that size.
    for (int bad : {0, -1, (1 << 24) + 1}) EXPECT_THROW(ProtoLayer(bad, {}), std::invalid_argument) << bad;
    ProtoLayer p(100, {});
    EXPECT_EQ(p.Capacity(), 6400u);
    EXPECT_EQ(p.SocketNameType, 0);
    p.Close(true);  // never connected: nothing happens
    // Without a connection, receiving reports 0 bytes and no frame instead of throwing, so a layer
    // can be polled before it is connected.
    EXPECT_EQ(p.RecvBytes(), 0);
    EXPECT_EQ(p.TryRecv(), CProto::PType_None);
}

}  // namespace
}  // namespace kz9
