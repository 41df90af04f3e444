// Record queueing and the per-frame pump against a loopback telemetry server.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "engine/console/Console.h"
#include "engine/core/BuildSettings.h"
#include "engine/device/Device.h"
#include "engine/store/Prefs.h"
#include "startup/FirstUtil.h"
#include "support/EngineTest.h"
#include "support/HttpTestServer.h"
#include "telemetry/AppPerMonitoring.h"
#include "telemetry/FirstRecordMsg.h"
#include "telemetry/TelemetryTestSupport.h"

namespace kz9 {
namespace {

using namespace std::chrono_literals;
using test::DecodeForm;
using test::FieldOf;

// Runs the static record queue of FirstRecordMsg through real frames and real HTTP posts to a
// loopback server, then checks what arrived and in which order. The fixture hooks Tick into the
// frame loop, so a queued record leaves when a test steps a frame, not when Error is called.
// InitTo points the sender at the test's server, and PumpUntil steps frames until that server has
// seen the expected total. The queue, the context and the flags are static and shared by all
// calls, so two tests use ResetStatics to play a second run of the app in one process.
class FirstRecordMsgTest : public test::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        player().AddPoller([] { FirstRecordMsg::Tick(); });
    }
    // A server declared in a test body is already gone here, so a post still in flight has to end
    // by itself. The wait lets it finish before the engine is torn down beneath it.
    void TearDown() override {
        AppPerMonitoring::WaitIdle(30s);
        EngineTest::TearDown();
    }
    // Init builds Record_Url from the build settings, so the server's address has to be assigned
    // after it. In the other order Init would overwrite it.
    void InitTo(test::HttpTestServer& server) {
        server.Route("/api/apm/tok", test::StatusReply(200, "ok"));
        FirstRecordMsg::Init();
        FirstRecordMsg::Record_Url = server.Url("/api/apm/tok");
    }
    // One frame, then the wait for the post it may have started.
    void FrameAndSettle() {
        StepFrames(1);
        // ASSERT_TRUE returns from this helper only. The calling test goes on after a failure
        // here.
        ASSERT_TRUE(AppPerMonitoring::WaitIdle(20s));
    }
    // Frames until the server saw `n` posts (each frame waits for the post it started).
    void PumpUntil(const test::HttpTestServer& server, std::size_t n) {
        // `n` is the total since the server started, not the number of new posts. The limit of
        // 1000 frames ends the loop when a post never arrives, and the equality check below also
        // catches one post too many.
        for (int i = 0; i < 1000 && server.RequestCount() < n; ++i) FrameAndSettle();
        ASSERT_EQ(server.RequestCount(), n);
    }
    // Turns each request into one comparable string. code_msg joins role name, long role id and
    // text with ":::", so "1001 Hero:::9001:::one" has a full context, while six colons in a row
    // mean that name and id were both empty. A missing form field shows up as "<absent>" and fails
    // the comparison.
    static std::vector<std::string> Texts(const test::HttpTestServer& server) {
        std::vector<std::string> out;
        for (auto& rq : server.Requests()) {
            auto f = DecodeForm(rq.body);
            out.push_back(FieldOf(f, "code") + " " + FieldOf(f, "code_msg"));
        }
        return out;
    }
};

TEST_F(FirstRecordMsgTest, InitFillsTheContextFromTheDevice) {
    struct Case {
        std::string os;
        engine::Reachability net;
        std::string expectOs, expectVersion, expectNm;
    };
    // The Android text is cut down to its version, "13", and "iPhone OS 17.1" becomes "iOS" with
    // "17.1". A text of neither form is kept whole as both os and os_version. ViaLocalArea gives
    // "WIFI", and the other two states both give "CarrierData", even NotReachable.
    const std::vector<Case> cases = {
        {"Android OS 13 / API-33 (TQ3A)", engine::Reachability::ViaLocalArea, "Android", "13", "WIFI"},
        {"iPhone OS 17.1", engine::Reachability::ViaCarrierData, "iOS", "17.1", "CarrierData"},
        {"Linux 6.1", engine::Reachability::NotReachable, "Linux 6.1", "Linux 6.1", "CarrierData"},
        {"Windows", engine::Reachability::ViaLocalArea, "Windows", "Windows", "WIFI"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.os);
        auto& profile = engine::Device::Profile();
        profile.os = c.os;
        profile.reachability = c.net;
        profile.deviceId = "d-123";
        profile.model = "Pixel 7";
        // Init runs again in each round with no reset between, so it has to refill every context
        // field from the current profile rather than keep earlier values.
        FirstRecordMsg::Init();
        EXPECT_EQ(FirstRecordMsg::os, c.expectOs);
        EXPECT_EQ(FirstRecordMsg::os_version, c.expectVersion);
        EXPECT_EQ(FirstRecordMsg::Nm, c.expectNm);
        EXPECT_EQ(FirstRecordMsg::did, "d-123");
        EXPECT_EQ(FirstRecordMsg::device_name, "Pixel 7");
        // The same value is expected in all four cases, so device does not follow the os text.
        EXPECT_EQ(FirstRecordMsg::device, "android");
        EXPECT_TRUE(FirstRecordMsg::IsInit());
    }
}

TEST_F(FirstRecordMsgTest, OnlyTheFirstLaunchIsANewDevice) {
    FirstRecordMsg::Init();
    EXPECT_TRUE(FirstRecordMsg::IsNewDevice);
    // The mark is kept in Prefs, outside the statics. That is why it survives ResetStatics below
    // and turns the second Init into a known device.
    EXPECT_EQ(engine::Prefs::GetInt("NewDeviceTag"), 1);
    FirstRecordMsg::ResetStatics();  // a second run of the app on the same store
    FirstRecordMsg::Init();
    EXPECT_FALSE(FirstRecordMsg::IsNewDevice);
}

TEST_F(FirstRecordMsgTest, EndpointsComeFromTheSettings) {
    engine::BuildSettings::Set("telemetry.host", "apm.test.example");
    engine::BuildSettings::Set("telemetry.token", "aaaaaaaaaaaaaaaaa");
    engine::BuildSettings::Set("telemetry.altToken", "bbbbbbbbbbbbbbbbb");
    FirstRecordMsg::Init();
    EXPECT_EQ(FirstRecordMsg::Record_Url, "http://apm.test.example/api/apm/aaaaaaaaaaaaaaaaa");
    // SetRecordUrl reads DefaultLang when it is called, so a language change takes effect only
    // with the next call. "cn" stays on telemetry.token, while "tw" moves to telemetry.altToken.
    FirstUtil::DefaultLang = "cn";
    FirstRecordMsg::SetRecordUrl();
    EXPECT_EQ(FirstRecordMsg::Record_Url, "http://apm.test.example/api/apm/aaaaaaaaaaaaaaaaa");
    FirstUtil::DefaultLang = "tw";
    FirstRecordMsg::SetRecordUrl();
    EXPECT_EQ(FirstRecordMsg::Record_Url, "http://apm.test.example/api/apm/bbbbbbbbbbbbbbbbb");
    FirstRecordMsg::Init();
    FirstRecordMsg::SetTestApmUrl();
    EXPECT_EQ(FirstRecordMsg::Record_Url, "http://apm.test.example/api/apm/bbbbbbbbbbbbbbbbb");
}

TEST_F(FirstRecordMsgTest, PostsOneRecordPerFrameOldestFirstWithTheContext) {
    test::HttpTestServer server;
    InitTo(server);
    FirstRecordMsg::roleName = "Hero";
    FirstRecordMsg::longRoleId = "9001";
    FirstRecordMsg::suid = "u5";
    FirstRecordMsg::selectServerId = 3;
    FirstRecordMsg::Error("one", 1001, true);
    FirstRecordMsg::Error("two", 1002, true);
    FirstRecordMsg::Error("three", 1003, true);
    for (std::size_t frame = 1; frame <= 3; ++frame) {
        FrameAndSettle();
        EXPECT_EQ(server.RequestCount(), frame);  // never two in one frame, even when the first is done
    }
    EXPECT_EQ(Texts(server), (std::vector<std::string>{"1001 Hero:::9001:::one", "1002 Hero:::9001:::two",
                                                       "1003 Hero:::9001:::three"}));
    // The names on the wire differ from the fields: suid travels as uid and selectServerId as
    // server_id.
    auto f = DecodeForm(server.Requests()[0].body);
    EXPECT_EQ(FieldOf(f, "uid"), "u5");
    EXPECT_EQ(FieldOf(f, "server_id"), "3");
    EXPECT_EQ(FieldOf(f, "device"), "android");
    EXPECT_EQ(FieldOf(f, "did"), engine::Device::Profile().deviceId);
    // One more frame with an empty queue must neither post again nor leave the sender busy.
    FrameAndSettle();
    EXPECT_EQ(server.RequestCount(), 3u);
    EXPECT_FALSE(FirstRecordMsg::IsSending());
}

TEST_F(FirstRecordMsgTest, RepeatRuleAndDroppedRecords) {
    test::HttpTestServer server;
    InitTo(server);
    FirstRecordMsg::Error("socket lost", 4002, false);
    FirstRecordMsg::Error("socket lost", 4002, false);  // same text: once per run
    // The code differs but the text does not, and the record is still dropped: the repeat rule
    // looks at the text alone.
    FirstRecordMsg::Error("socket lost", 4003, false);
    FirstRecordMsg::Error("file missing", 1001, true);
    FirstRecordMsg::Error("file missing", 1001, true);  // repeats allowed
    FirstRecordMsg::Error("", 1001, true);               // no text
    FirstRecordMsg::Error("typeless", 0, true);          // type 0 is never queued
    // Seven calls leave three records: one "socket lost" and both "file missing".
    EXPECT_EQ(FirstRecordMsg::QueueCount(), 3u);
    PumpUntil(server, 3);
    EXPECT_EQ(Texts(server), (std::vector<std::string>{"4002 ::::::socket lost", "1001 ::::::file missing",
                                                       "1001 ::::::file missing"}));
    // The entry outlives the post, so a text that has been sent stays barred from non-repeating
    // records.
    EXPECT_EQ(FirstRecordMsg::recordDic.count("socket lost"), 1u);
}

// Records from another thread (the socket's I/O thread) reach recordDic only on the main thread,
// and the repeat rule still holds for them.
TEST_F(FirstRecordMsgTest, RecordsFromAnotherThreadAreAppliedOnTheMainThread) {
    std::thread io([] {
        FirstRecordMsg::Error("socket lost", 4002, false);
        FirstRecordMsg::Error("socket lost", 4002, false);
        FirstRecordMsg::Error("refused", 4001, false);
    });
    // Joining first means both records are handed over before the checks, and that no other thread
    // is active while recordDic is read.
    io.join();
    EXPECT_TRUE(FirstRecordMsg::recordDic.empty()) << "written off the main thread";
    // This call first takes over the three waiting records and then applies its own. "socket lost"
    // was already entered by the other thread, so this one is a repeat, which leaves two texts and
    // two queued records.
    FirstRecordMsg::Error("socket lost", 4002, false);  // the main thread's own: applied after theirs
    EXPECT_EQ(FirstRecordMsg::recordDic.size(), 2u);
    EXPECT_EQ(FirstRecordMsg::QueueCount(), 2u);
    // No Error call on the main thread follows this one, so only Tick in the next frame can move
    // the record into recordDic. The test never calls Init, so the takeover does not depend on it.
    std::thread late([] { FirstRecordMsg::Error("late", 4003, false); });
    late.join();
    StepFrames(1);  // the frame's pump takes it over
    EXPECT_EQ(FirstRecordMsg::recordDic.count("late"), 1u);
}

TEST_F(FirstRecordMsgTest, QueueHoldsAHundredUntilInit) {
    test::HttpTestServer server;
    // The texts run from r0 to r100. A full queue refuses the newcomer and keeps the oldest, so
    // r100 is the one lost, as the loop over r0 to r99 below confirms.
    for (int i = 0; i < 101; ++i) FirstRecordMsg::Error("r" + std::to_string(i), 1002, true);
    EXPECT_EQ(FirstRecordMsg::QueueCount(), 100u);  // the 101st is dropped
    StepFrames(5);
    EXPECT_EQ(server.RequestCount(), 0u);  // records wait for Init
    InitTo(server);
    PumpUntil(server, 100);
    auto texts = Texts(server);
    // Arrival order can be compared directly because one post is in flight at a time.
    for (int i = 0; i < 100; ++i) EXPECT_EQ(texts[i], "1002 ::::::r" + std::to_string(i));
    FrameAndSettle();
    EXPECT_EQ(server.RequestCount(), 100u);
}

TEST_F(FirstRecordMsgTest, RecordGatesFollowTheNewFlags) {
    test::HttpTestServer server;
    InitTo(server);
    // Pairs a record function with the flag that should open it. The flag is held by pointer so
    // that the loop can switch the static itself.
    struct Gate {
        void (*call)(int, const std::string&);
        bool* flag;
        const char* name;
    };
    const std::vector<Gate> gates = {{&FirstRecordMsg::Record, &FirstRecordMsg::IsNewDevice, "Record"},
                                     {&FirstRecordMsg::Record1, &FirstRecordMsg::IsNewAccount, "Record1"},
                                     {&FirstRecordMsg::Record2, &FirstRecordMsg::IsNewRole, "Record2"}};
    std::vector<std::string> expected;
    for (const auto& g : gates) {
        // Every flag except the function's own is on, and below it is the other way round. Record,
        // for example, must stay silent with IsNewAccount and IsNewRole set and must queue with
        // IsNewDevice alone, so each gate depends on its own flag only. The flags are set after
        // InitTo because Init writes IsNewDevice.
        FirstRecordMsg::IsNewDevice = FirstRecordMsg::IsNewAccount = FirstRecordMsg::IsNewRole = true;
        *g.flag = false;
        g.call(1001, std::string(g.name) + " off");
        EXPECT_EQ(FirstRecordMsg::QueueCount(), 0u) << g.name;
        FirstRecordMsg::IsNewDevice = FirstRecordMsg::IsNewAccount = FirstRecordMsg::IsNewRole = false;
        *g.flag = true;
        g.call(1005, std::string(g.name) + " on");
        EXPECT_EQ(FirstRecordMsg::QueueCount(), 1u) << g.name;
        expected.push_back(std::string("1005 ::::::") + g.name + " on");
        // Sending the record empties the queue, which the next round's check for 0 relies on. The
        // server's count keeps growing, hence the total in `expected`.
        PumpUntil(server, expected.size());
    }
    EXPECT_EQ(Texts(server), expected);
}

// The desktop build posts nothing until a settings file names a host, and says so once.
TEST_F(FirstRecordMsgTest, DesktopDefaultIsOffUntilASettingsFileNamesAHost) {
    ASSERT_EQ(engine::BuildSettings::Get("telemetry.host"), "");
    // Clears earlier output so that the count below covers only what Init writes.
    engine::Console::Clear();
    FirstRecordMsg::Init();
    EXPECT_EQ(FirstRecordMsg::Record_Url, "");
    std::size_t said = 0;
    for (const auto& line : engine::Console::Lines(engine::LogChannel::Info))
        said += line.text.find("telemetry: off") != std::string::npos;
    EXPECT_EQ(said, 1u);
    FirstRecordMsg::Error("nowhere", 1001, true);
    FrameAndSettle();
    // The record is taken off the queue although there is nowhere to send it. It does not wait for
    // an endpoint, and it logs no exception.
    EXPECT_EQ(FirstRecordMsg::QueueCount(), 0u);
    EXPECT_FALSE(FirstRecordMsg::IsSending());
    EXPECT_TRUE(engine::Console::Lines(engine::LogChannel::Exception).empty());

    test::HttpTestServer server;
    // Here Init builds the whole URL itself, so the route has to use the token from the settings.
    server.Route("/api/apm/" + engine::BuildSettings::Get("telemetry.token"), test::StatusReply(200, "ok"));
    const std::string url = server.Url("/");  // "http://127.0.0.1:<port>/"
    engine::BuildSettings::LoadText("telemetry.host = " + url.substr(7, url.size() - 8) + "\n", "on.conf");
    FirstRecordMsg::ResetStatics();
    FirstRecordMsg::Init();
    FirstRecordMsg::Error("posted", 1002, true);
    PumpUntil(server, 1);
    EXPECT_EQ(Texts(server), std::vector<std::string>{"1002 ::::::posted"});
}

TEST_F(FirstRecordMsgTest, RecordWithoutEndpointIsLostAndTheQueueGoesOn) {
    test::HttpTestServer server;
    FirstRecordMsg::Init();
    FirstRecordMsg::Record_Url.clear();
    FirstRecordMsg::Error("lost", 1001, true);
    FirstRecordMsg::Error("kept", 1002, true);
    // One frame takes one record even when it cannot be sent: "lost" is used up, and "kept" stays
    // queued until InitTo supplies an address.
    FrameAndSettle();
    EXPECT_FALSE(FirstRecordMsg::IsSending());
    EXPECT_EQ(FirstRecordMsg::QueueCount(), 1u);
    InitTo(server);
    PumpUntil(server, 1);
    EXPECT_EQ(Texts(server), std::vector<std::string>{"1002 ::::::kept"});
}

// A server that accepts and never answers: frames keep running, the post ends at its time-out, and
// the next record goes out.
TEST_F(FirstRecordMsgTest, SilentServerTimesOutAndTheQueueMovesOn) {
    engine::BuildSettings::Set("telemetry.timeoutMs", "600");
    test::SilentServer silent;
    test::HttpTestServer server;
    // The port stays -1 when the socket could not be bound or put into listening state.
    ASSERT_GT(silent.port(), 0);
    FirstRecordMsg::Init();
    FirstRecordMsg::Record_Url = silent.Url("/api/apm/tok");
    FirstRecordMsg::Error("stuck", 1001, true);
    FirstRecordMsg::Error("next", 1002, true);
    // FrameAndSettle would wait for the post to end, and this test needs it still in flight.
    StepFrames(1);
    ASSERT_TRUE(FirstRecordMsg::IsSending());
    // Well inside the time-out: frames run, and the next record waits for the one in flight.
    StepFrames(20);
    EXPECT_TRUE(FirstRecordMsg::IsSending());
    EXPECT_EQ(FirstRecordMsg::QueueCount(), 1u);
    server.Route("/api/apm/tok", test::StatusReply(200, "ok"));
    // The address changes while "stuck" is in flight. That post keeps its old target, and only
    // "next" uses the new one, so the working server sees a single request.
    FirstRecordMsg::Record_Url = server.Url("/api/apm/tok");

    int framesWhileStuck = 0;
    auto start = std::chrono::steady_clock::now();
    // Each polling round also steps a frame, so the count shows that the frame loop is not held up
    // by the waiting post.
    ASSERT_TRUE(test::WaitFor([] { return !FirstRecordMsg::IsSending(); }, 10s, [&] {
        StepFrames(1);
        ++framesWhileStuck;
    }));
    auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_GT(framesWhileStuck, 10);
    // The bound lies well above the 600 ms setting and below the 10 s polling limit, which leaves
    // room for a slow machine.
    EXPECT_LT(waited, 5s);  // the 600 ms time-out, not some longer default
    EXPECT_TRUE(engine::Console::Contains(engine::LogChannel::Exception, "Timeout")) << ConsoleText(engine::LogChannel::Exception);

    PumpUntil(server, 1);
    EXPECT_EQ(Texts(server), std::vector<std::string>{"1002 ::::::next"});
}

}  // namespace
}  // namespace kz9
