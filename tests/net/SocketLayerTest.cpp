/*
 * Drives the socket layer against servers on loopback addresses, plus resolver and raw-socket
 * set-ups for its failure paths. The pattern throughout is that the owner clears connectback,
 * calls Connect, and waits until connectback turns true; connectbackResult then tells success from
 * failure. After that, bytes go out through SendBytes or SendBytesAsync, come back through
 * Receive, and IsSockeException tells whether the connection broke. Completions and queued writes
 * run on an I/O thread, so results are polled for, and two tests block that thread to force an
 * order. The resolver hooks and IsSendApm are static, so tests that change them put them back.
 */
#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <future>
#include <thread>

#include "engine/console/Console.h"
#include "net/NetFixture.h"
#include "net/NetIo.h"
#include "net/SocketLayer.h"
#include "startup/FirstUtil.h"
#include "support/GameTestServer.h"
#include "support/HttpTestServer.h"
#include "base/MsgType.h"

namespace kz9 {
namespace {

using namespace std::chrono_literals;
using test::GameTestServer;
using test::PollUntil;

// Start of the record expected last when resolution yields no address. It is kept as escaped
// bytes, so the comparison does not depend on the source file's encoding.
const std::string kNoIp = "\xE5\x9F\x9F\xE5\x90\x8D\xE8\xA7\xA3\xE6\x9E\x90\xE4\xB8\x8D\xE5\x87\xBAIP";

// True means only that the attempt finished, not that it succeeded; callers check
// connectbackResult for that. The flag is cleared first because an earlier attempt on the same
// layer leaves it true, and the poll would then end at once.
bool ConnectAndWait(SocketLayer& s, const std::string& host, int port, bool isbgp = false) {
    s.connectback = false;
    s.Connect(host, port, isbgp);
    return PollUntil([&] { return s.connectback.load(); });
}

// Collects until at least want bytes have arrived, the connection breaks, or 5 seconds pass. The
// result can therefore be shorter or longer than want, and callers compare the whole string to
// catch missing or extra bytes. A Receive that returns 0 adds nothing and the polling goes on.
std::string ReadSome(SocketLayer& s, std::size_t want) {
    std::string got;
    std::vector<std::uint8_t> buf(4096);
    PollUntil([&] { return got.size() >= want || s.IsSockeException; }, 5s, [&] {
        int n = s.Receive(buf);
        got.append(reinterpret_cast<char*>(buf.data()), static_cast<std::size_t>(n));
    });
    return got;
}

// Scripted resolver answers, counted.
struct FakeResolver {
    // Static because Lookup is installed as a plain function and has no object to read from. Only
    // one FakeResolver can be in use at a time.
    static inline int calls = 0;
    static inline std::vector<std::string> answer;
    static inline bool fail = false;
    static std::vector<std::string> Lookup(const std::string& host) {
        ++calls;
        if (fail) throw std::runtime_error("Name or service not known (" + host + ")");
        return answer;
    }
    // Restarts the count, so calls covers just the lookups made since this object was built.
    FakeResolver(std::vector<std::string> a, bool f = false) {
        calls = 0;
        answer = std::move(a);
        fail = f;
        // Both hooks share one function, so a lookup that went through both would count 2. A count
        // of 1 shows that the first answer was enough.
        SocketLayer::GetHostEntry = SocketLayer::GetHostAddresses = &Lookup;
    }
    // Puts the system resolver back when the scope ends, including when an ASSERT leaves the test
    // early.
    ~FakeResolver() { SocketLayer::GetHostEntry = SocketLayer::GetHostAddresses = &SocketLayer::SystemLookup; }
};

// Runs each test once per loopback address, with the address as the parameter. The server listens
// on that address, and records_ captures for the whole life of the fixture, so a test can check at
// its end that nothing was recorded.
class SocketLayerLoopbackTest : public test::LoopbackEngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        server_ = GameTestServer::Start(GetParam());
        // A machine without IPv6 loopback cannot bind ::1. Skipping in SetUp also keeps the test
        // body from running with a null server_.
        if (!server_) GTEST_SKIP() << GetParam() << " cannot be bound here";
    }
    std::unique_ptr<GameTestServer> server_;
    test::RecordCapture records_;
};

TEST_P(SocketLayerLoopbackTest, ConnectsWithTheAddressFamilyAndExchangesBytes) {
    SocketLayer s;
    ASSERT_TRUE(ConnectAndWait(s, GetParam(), server_->Port()));
    EXPECT_TRUE(s.connectbackResult);
    EXPECT_TRUE(s.Connected());
    EXPECT_EQ(s.ClientFamily(), std::string(GetParam()) == "::1" ? 6 : 4);
    EXPECT_EQ(s.serverHost, GetParam());
    EXPECT_EQ(s.serverPort, server_->Port());

    // A frame is a two-byte length, high byte first, then the type byte and the text; the length
    // counts the type and text. Here that is 00 06 03 and "hello", 8 bytes, so the two echoes
    // below make 16.
    auto frame = net::GameServer::Frame(3, "hello");
    s.SendBytes(frame);          // blocking path
    s.SendBytesAsync(frame);     // queued path
    // Both frames are identical, so this proves that each send path delivers its bytes intact, not
    // which one arrives first. Order is covered by the next test.
    EXPECT_EQ(ReadSome(s, 2 * frame.size()), std::string(frame.begin(), frame.end()) + std::string(frame.begin(), frame.end()));
    EXPECT_FALSE(s.IsSockeException);
    EXPECT_TRUE(records_.Records().empty());
}

TEST_P(SocketLayerLoopbackTest, AsyncSendsLeaveWholeAndInOrder) {
    SocketLayer s;
    ASSERT_TRUE(ConnectAndWait(s, GetParam(), server_->Port()));
    const int count = 2000;
    std::string payload(3000, 'p');  // big enough to make the kernel take writes in parts
    // The index in front of the payload makes each body unique, so a swapped, lost or doubled
    // frame shows up at its position.
    for (int i = 0; i < count; ++i) s.SendBytesAsync(net::GameServer::Frame(9, std::to_string(i) + ":" + payload));
    ASSERT_TRUE(PollUntil([&] { return server_->ReceivedBodies().size() >= count; }, 20s, [&] {
        std::vector<std::uint8_t> sink(65536);
        s.Receive(sink);  // keep the echoes flowing
    }));
    auto bodies = server_->ReceivedBodies();
    // Received bodies keep the type byte but not the length. For i = 12 that is 1 + 2 + 1 + 3000 =
    // 3004 bytes, and a write that was cut or mixed with another would not match.
    for (int i = 0; i < count; ++i) ASSERT_EQ(bodies[i], "\x09" + std::to_string(i) + ":" + payload) << i;
}

// Closing with writes still queued or in flight aborts them quietly; they do not mark the next
// connection broken.
TEST_P(SocketLayerLoopbackTest, CloseWithWritesInFlightLeavesTheNextConnectionAlone) {
    // One layer serves all rounds on purpose: state left by an aborted write could only harm a
    // later connection of the same object.
    SocketLayer s;
    for (int round = 0; round < 3; ++round) {
        ASSERT_TRUE(ConnectAndWait(s, GetParam(), server_->Port()));
        ASSERT_TRUE(s.connectbackResult);
        const std::string big(60000, 'b');
        // About 6 MB per round, queued without reading any echo, so that Close is likely to find
        // writes unfinished.
        for (int i = 0; i < 100; ++i) s.SendBytesAsync(net::GameServer::Frame(3, big));
        s.Close();
    }
    ASSERT_TRUE(ConnectAndWait(s, GetParam(), server_->Port()));
    s.SendBytes(net::GameServer::Frame(3, "last"));
    // The explicit length 7 is needed because the literal starts with a zero byte, which would
    // otherwise end it at once. The length field is 5: one type byte plus the four of "last".
    // Exact equality also shows that no echo from an earlier round leaks in.
    EXPECT_EQ(ReadSome(s, 7), std::string("\x00\x05\x03last", 7));
    EXPECT_FALSE(s.IsSockeException);
    EXPECT_TRUE(records_.Records().empty());
}

TEST_P(SocketLayerLoopbackTest, PeerCloseAndResetBreakTheConnectionWithoutRecords) {
    for (bool reset : {false, true}) {
        SCOPED_TRACE(reset ? "reset" : "close");
        SocketLayer s;
        ASSERT_TRUE(ConnectAndWait(s, GetParam(), server_->Port()));
        // The client can see its connect finish before the server has accepted. Without this wait,
        // CloseAll or ResetAll could run with no connection to act on.
        ASSERT_TRUE(server_->WaitForConnections(1));
        reset ? server_->ResetAll() : server_->CloseAll();
        // The layer has to notice the loss without any Receive or send from the owner.
        ASSERT_TRUE(PollUntil([&] { return !s.Connected(); }));
        std::vector<std::uint8_t> buf(64);
        EXPECT_EQ(s.Receive(buf), 0);
        EXPECT_TRUE(s.IsSockeException);
        EXPECT_TRUE(s.connectbackResult);  // the layer never clears what the owner reads
        // A write on a connection that is down is dropped silently.
        s.SendBytesAsync(net::GameServer::Frame(3, "late"));
        s.SendBytes(net::GameServer::Frame(3, "late"));
        // Reports each record with its type and text, which says more on failure than a check for
        // emptiness.
        for (const auto& r : records_.Records()) ADD_FAILURE() << r.type << " " << r.text;
        s.Close();
        // The server is shared by both rounds. The old connection must be gone, or the next
        // round's wait for one connection could be met by it.
        ASSERT_TRUE(server_->WaitForConnections(0));
    }
    // Neither round's "late" frames reached the server by either send path.
    EXPECT_TRUE(server_->ReceivedBodies().empty());
}

TEST_P(SocketLayerLoopbackTest, SecondConnectDropsTheFirstAttemptsCompletion) {
    SocketLayer s;
    s.isSupportNagle = true;
    // Nothing listens on this port, so the first attempt would end in a refusal if its completion
    // were let through.
    int refused = test::FreeLoopbackPort();
    // Hold the I/O thread so that the first attempt's completion can only run after the second began.
    std::promise<void> release;
    // A shared future keeps the handler copyable. The wait blocks the I/O thread itself, so
    // handlers behind it stay queued until release is set.
    auto held = release.get_future().share();
    boost::asio::post(net::IoContext(), [held] { held.wait(); });
    s.connectback = false;
    s.Connect(GetParam(), refused, false);
    s.Connect(GetParam(), server_->Port(), false);
    release.set_value();
    ASSERT_TRUE(PollUntil([&] { return s.connectback.load(); }));
    // A completion from the refused attempt would have set this to false or left a connect record,
    // so the result must come from the second attempt.
    EXPECT_TRUE(s.connectbackResult);
    EXPECT_TRUE(s.Connected());
    EXPECT_EQ(s.serverPort, server_->Port());
    EXPECT_TRUE(server_->WaitForConnections(1));
    std::this_thread::sleep_for(20ms);  // room for a stray completion to show up
    EXPECT_TRUE(records_.Records().empty());
}

// A time-out of 0 or less is none: the blocking write waits for its end and succeeds.
TEST_P(SocketLayerLoopbackTest, SendBytesWithoutATimeOutWaitsAndSucceeds) {
    for (int timeout : {0, -1}) {
        SCOPED_TRACE(timeout);
        SocketLayer s;
        // This is the limit that the blocking SendBytes below is tested with, although the name
        // speaks of receiving.
        s.ReceiveTimeout = timeout;
        ASSERT_TRUE(ConnectAndWait(s, GetParam(), server_->Port()));
        auto frame = net::GameServer::Frame(3, "no limit");
        s.SendBytes(frame);
        EXPECT_FALSE(s.IsSockeException);
        EXPECT_EQ(ReadSome(s, frame.size()), std::string(frame.begin(), frame.end()));
        for (const auto& r : records_.Records()) ADD_FAILURE() << r.type << " " << r.text;
    }
}

// A completion that passed its check when a new Connect begins must not mark the new attempt: the
// success completion is held on the I/O thread (inside its console line) while the owner starts a
// second attempt, to a refused port.
TEST_P(SocketLayerLoopbackTest, LateCompletionDoesNotFinishTheNextAttempt) {
    // Handshake between the two threads: the sink sets reached once it is inside the completion,
    // then waits on go until the test sets proceed. The member order matters, since go is made
    // from proceed and must be initialised after it.
    struct Hold {
        std::promise<void> reached, proceed;
        std::shared_future<void> go = proceed.get_future().share();
        std::atomic<bool> once{false};
    } hold;
    int sink = engine::Console::AddSink(
        [](const engine::ConsoleLine& line, void* user) {
            auto* h = static_cast<Hold*>(user);
            // The text test comes first, so unrelated console lines do not use up once. Later
            // matching lines pass straight through; a second set_value on reached would throw.
            if (line.text.find("sucessfully connected") == std::string::npos || h->once.exchange(true)) return;
            h->reached.set_value();
            h->go.wait();
        },
        &hold);
    // Declared after hold, so it is destroyed before hold and the console never keeps a pointer to
    // a dead object, even when an ASSERT returns early.
    struct RemoveSink {
        int id;
        ~RemoveSink() { engine::Console::RemoveSink(id); }
    } removeSink{sink};
    SocketLayer s;
    s.connectback = false;
    s.Connect(GetParam(), server_->Port(), false);
    // From here on the I/O thread is known to be stopped inside the first attempt's success path.
    ASSERT_EQ(hold.reached.get_future().wait_for(10s), std::future_status::ready);
    s.connectback = false;  // the owner clears before connecting again
    s.Connect(GetParam(), test::FreeLoopbackPort(), false);
    // Keep the I/O thread busy after the held completion, so the refused attempt cannot finish yet.
    std::promise<void> release;
    auto held = release.get_future().share();
    boost::asio::post(net::IoContext(), [held] { held.wait(); });
    hold.proceed.set_value();
    // Gives the held completion time to run to its end, so that a wrongly set flag would be
    // visible in the next check.
    std::this_thread::sleep_for(50ms);
    EXPECT_FALSE(s.connectback) << "the first attempt's completion finished the second one";
    release.set_value();
    ASSERT_TRUE(PollUntil([&] { return s.connectback.load(); }));
    // The flag now belongs to the second attempt, whose port refuses. A true here would be the
    // first attempt's result.
    EXPECT_FALSE(s.connectbackResult);
}

// Test names may hold only letters, digits and underscores, so the addresses are turned into IPv4
// and IPv6.
INSTANTIATE_TEST_SUITE_P(Loopback, SocketLayerLoopbackTest, ::testing::ValuesIn(test::kLoopbacks),
                         [](const auto& info) { return std::string(info.param) == "::1" ? "IPv6" : "IPv4"; });

using SocketLayerTest = test::EngineTest;

TEST_F(SocketLayerTest, RefusedConnectFailsWithRecords) {
    int port = test::FreeLoopbackPort();
    for (bool bgp : {false, true}) {
        SCOPED_TRACE(bgp);
        test::RecordCapture records;
        SocketLayer s;
        ASSERT_TRUE(ConnectAndWait(s, "127.0.0.1", port, bgp));
        EXPECT_FALSE(s.connectbackResult);
        EXPECT_FALSE(s.Connected());
        auto r = records.Records();
        // With bgp set, the connect failure sits between an entry record and a BGP failure record,
        // giving three in that order; otherwise it stands alone. The index i skips the entry
        // record when there is one.
        ASSERT_EQ(r.size(), bgp ? 3u : 1u);
        std::size_t i = 0;
        if (bgp) {
            EXPECT_EQ(r[i].text, "1");
            EXPECT_EQ(r[i++].type, MsgType::EnterBgp);
        }
        EXPECT_EQ(r[i].type, MsgType::SocketConnectException);
        // rfind with position 0 matches only at the start, which makes it a prefix test. The stack
        // text that follows is left unchecked because it can vary.
        EXPECT_EQ(r[i].text.rfind("Message:Connection refused Stack:", 0), 0u) << r[i].text;
        EXPECT_FALSE(r[i++].isRepeat);
        if (bgp) {
            EXPECT_EQ(r[i].type, MsgType::ConnectBgpFail);
            EXPECT_EQ(r[i].text.rfind("Host:127.0.0.1 port:" + std::to_string(port) + " msg:", 0), 0u) << r[i].text;
        }
    }
}

// Resolution runs inside Connect, so the flags are checked straight after the call, without
// polling.
TEST_F(SocketLayerTest, UnresolvableHostFailsBeforeConnectReturns) {
    struct Case {
        const char* name;
        bool sendApm;
        bool fakeEmpty;  // the resolver answers nothing instead of failing
    };
    for (auto c : {Case{"real resolver", true, false}, Case{"records off", false, false}, Case{"empty answer", true, true}}) {
        SCOPED_TRACE(c.name);
        test::RecordCapture records;
        std::optional<FakeResolver> fake;
        // The optional installs the fake for this case alone and restores the system resolver at
        // the end of the iteration.
        if (c.fakeEmpty) fake.emplace(std::vector<std::string>{});
        SocketLayer::IsSendApm = c.sendApm;
        SocketLayer s;
        s.Connect("no-such-host.invalid", 80, true);
        // Restored before the first check, so a failing ASSERT cannot leave records switched off
        // for later tests.
        SocketLayer::IsSendApm = true;
        EXPECT_TRUE(s.connectback);
        EXPECT_FALSE(s.connectbackResult);
        EXPECT_FALSE(s.HasClient());
        auto r = records.Records();
        if (!c.sendApm) {
            EXPECT_TRUE(r.empty());
            continue;
        }
        std::vector<std::string> expected;
        // A failing resolver gives one record per hook and then the closing one, 3 in all. An
        // empty answer is no error, so only the closing record remains.
        if (!c.fakeEmpty) expected = {"GetHostEntry==hostStr:no-such-host.invalid Message:",
                                      "GetHostAddresses==hostStr:no-such-host.invalid Message:"};
        expected.push_back(kNoIp);
        ASSERT_EQ(r.size(), expected.size());
        for (std::size_t i = 0; i < r.size(); ++i) {
            EXPECT_EQ(r[i].text.rfind(expected[i], 0), 0u) << r[i].text;
            EXPECT_EQ(r[i].type, MsgType::GetHostAddresses);
        }
    }
}

TEST_F(SocketLayerTest, ResolutionPicksTheFirstAddress) {
    {
        FakeResolver fake({"127.0.0.1"});
        int family = 0;
        EXPECT_EQ(SocketLayer::MakeEndPoint("10.1.2.3", 7, family)->address, "10.1.2.3");
        EXPECT_EQ(family, 4);
        // An IPv4-mapped address stays IPv6; it is not unwrapped to family 4.
        EXPECT_EQ(SocketLayer::MakeEndPoint("::ffff:10.1.2.3", 7, family)->family, 6);
        EXPECT_EQ(FakeResolver::calls, 0);  // literals never reach the resolver
    }
    {
        FakeResolver fake({"::1", "127.0.0.1"});
        int family = 0;
        auto ep = SocketLayer::MakeEndPoint("game.example", 7001, family);
        ASSERT_TRUE(ep);
        EXPECT_EQ(ep->address, "::1");
        EXPECT_EQ(ep->port, 7001);
        EXPECT_EQ(family, 6);
        EXPECT_EQ(FakeResolver::calls, 1);
    }
    // The system resolver: the socket follows whatever it lists first for localhost.
    auto server = GameTestServer::Start("127.0.0.1");
    ASSERT_TRUE(server);
    auto first = SocketLayer::SystemLookup("localhost").front();
    // The server listens on IPv4 only, so a host that lists ::1 first would connect to an address
    // where it is not listening.
    if (first != "127.0.0.1") GTEST_SKIP() << "localhost resolves to " << first << " first";
    SocketLayer s;
    ASSERT_TRUE(ConnectAndWait(s, "localhost", server->Port()));
    EXPECT_TRUE(s.connectbackResult);
    EXPECT_EQ(s.ClientFamily(), 4);
}

TEST_F(SocketLayerTest, HostNameResolvedToIpv6MakesAnIpv6Socket) {
    auto server = GameTestServer::Start("::1");
    if (!server) GTEST_SKIP() << "::1 cannot be bound here";
    FakeResolver fake({"::1", "127.0.0.1"});
    test::RecordCapture records;
    SocketLayer s;
    ASSERT_TRUE(ConnectAndWait(s, "game.example", server->Port()));
    EXPECT_TRUE(s.connectbackResult);
    EXPECT_EQ(s.ClientFamily(), 6);
    EXPECT_TRUE(records.Records().empty());
}

TEST_F(SocketLayerTest, CloseOnAClosedLayerDoesNothing) {
    test::RecordCapture records;
    // Drops lines from the set-up, so the check after the two Close calls sees only what they
    // wrote.
    engine::Console::Clear();
    SocketLayer s;
    s.Close();
    s.Close();
    EXPECT_TRUE(engine::Console::Lines().empty());
    std::vector<std::uint8_t> buf(8);
    EXPECT_EQ(s.Receive(buf), 0);
    s.SendBytesAsync(buf);
    s.SendBytes(buf);
    EXPECT_FALSE(s.IsSockeException);
    EXPECT_FALSE(s.connectback);
    EXPECT_TRUE(records.Records().empty());
}

TEST_F(SocketLayerTest, CloseKeepsTheFlagsAndLogsOnce) {
    FirstUtil::IsShowLog = true;
    auto server = GameTestServer::Start("127.0.0.1");
    ASSERT_TRUE(server);
    SocketLayer s;
    s.SocketNameType = 3;
    ASSERT_TRUE(ConnectAndWait(s, "127.0.0.1", server->Port()));
    // Connecting may log too; clearing here leaves only the output of the two Close calls, of
    // which just the first may write.
    engine::Console::Clear();
    s.Close();
    s.Close();
    EXPECT_EQ(engine::Console::Lines().size(), 1u);
    EXPECT_TRUE(engine::Console::Contains(engine::LogChannel::Info, "\t#Socket Close,type:3"));
    // Close leaves the outcome of the last attempt in place, so connectbackResult can be true
    // while Connected is false.
    EXPECT_TRUE(s.connectback);
    EXPECT_TRUE(s.connectbackResult);
    EXPECT_FALSE(s.Connected());
    EXPECT_TRUE(server->WaitForConnections(0));
}

// A peer that takes the connection, never reads, then resets it: the queued writes fail on the I/O
// thread with one send record, and the connection is marked broken.
TEST_F(SocketLayerTest, WriteFailureOnTheIoThreadIsRecordedAndBreaksTheConnection) {
    // A raw listener is used because GameTestServer reads and echoes, which would drain the writes
    // that must pile up here. The port is left at 0, so the system picks one and getsockname reads
    // it back.
    int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ASSERT_EQ(::listen(listener, 1), 0);
    ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len), 0);
    test::RecordCapture records;
    SocketLayer s;
    ASSERT_TRUE(ConnectAndWait(s, "127.0.0.1", ntohs(addr.sin_port)));
    int peer = ::accept(listener, nullptr, nullptr);
    ASSERT_GE(peer, 0);
    const std::string big(60000, 'w');
    for (int i = 0; i < 200; ++i) s.SendBytesAsync(net::GameServer::Frame(3, big));  // far more than the buffers hold
    // Linger switched on with a time of 0 makes close send a reset instead of an orderly end,
    // which fails the writes still pending.
    linger reset{1, 0};
    ::setsockopt(peer, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
    ::close(peer);
    ::close(listener);
    ASSERT_TRUE(PollUntil([&] { return s.IsSockeException.load(); }));
    // The flag and the record are waited for separately, so the test does not depend on which the
    // I/O thread produces first.
    ASSERT_TRUE(PollUntil([&] { return !records.Records().empty(); }));
    auto r = records.Records();
    // Many frames were still queued, yet the failure is recorded once, not once per frame.
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].type, MsgType::SocketSendException);
    EXPECT_EQ(r[0].text.rfind("SendCallback1==Message:", 0), 0u) << r[0].text;
    EXPECT_FALSE(s.Connected());
}

// 70000 is above the largest port, 65535. The attempt ends inside Connect through the ordinary
// failure flags and one record naming the port, rather than an exception reaching the caller.
TEST_F(SocketLayerTest, BadPortIsAConnectFailure) {
    test::RecordCapture records;
    SocketLayer s;
    s.Connect("127.0.0.1", 70000, false);
    EXPECT_TRUE(s.connectback);
    EXPECT_FALSE(s.connectbackResult);
    auto r = records.OfType(MsgType::SocketConnectException);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_NE(r[0].text.find("70000"), std::string::npos) << r[0].text;
}

}  // namespace
}  // namespace kz9
