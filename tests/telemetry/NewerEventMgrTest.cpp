// Newcomer events: the signed form on the wire, suppression, and the region name.
#include <gtest/gtest.h>

#include <chrono>

#include "engine/web/WebRequest.h"
#include "startup/FirstUtil.h"
#include "support/EngineTest.h"
#include "support/HttpTestServer.h"
#include "telemetry/NewerEventMgr.h"
#include "telemetry/TelemetryClock.h"
#include "telemetry/TelemetryTestSupport.h"

namespace kz9 {
namespace {

using namespace std::chrono_literals;

// Sends newcomer events through the engine's web requests to a loopback server and compares the
// decoded forms. The fixture fixes the clock, the key and the endpoint, so the MD5 in the flag
// field is a constant that can be written down. Send only starts a post, so tests that expect one
// call Drain, which steps frames until no request is active, before they read the server. The
// region test needs neither engine nor server and works on the static platform name alone.
constexpr const char* kKey = "0123456789abcdef0123456789abcdef";

class NewerEventMgrTest : public test::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // The lambda reads the member on each call, so a test can move the clock by assigning
        // `now`.
        TelemetryClock::Now = [this] { return now; };
        NewerEventMgr::key = kKey;
        FirstUtil::eventUrl = server.Url("/event");
    }
    void TearDown() override {
        // The installed lambda captured this fixture and must not outlive it.
        TelemetryClock::Now = nullptr;
        EngineTest::TearDown();
    }
    // Frames until the fire-and-forget posts are done.
    void Drain() {
        ASSERT_TRUE(test::WaitFor([] { return engine::WebRequest::ActiveCount() == 0; }, 10s,
                                  [this] { StepFrames(1); }));
    }
    long long now = 1700000000;
    // Built together with the fixture, before SetUp runs, so its address is ready when eventUrl is
    // set. It also outlives TearDown.
    test::HttpTestServer server;
};

TEST_F(NewerEventMgrTest, SendsEveryFieldSignedInOrder) {
    NewerEventMgr::platform = "tw";
    NewerEventMgr::server = "17";
    NewerEventMgr::channel = "101_7";
    NewerEventMgr::device = "android";
    NewerEventMgr::role_id = "555";
    // The ampersand and the blanks would break the form apart if they were sent unescaped. The
    // decoded value has to come back unchanged.
    NewerEventMgr::account_name = "ann & co";
    NewerEventMgr::user_ip = "10.0.0.8";
    NewerEventMgr::did = "dev-1";
    NewerEventMgr::game_version = "2.4.1";
    NewerEventMgr::os = "android";
    NewerEventMgr::os_version = "13";
    NewerEventMgr::device_name = "Pixel 7";
    NewerEventMgr::screen = "1080*2400";
    NewerEventMgr::mno = "CMCC";
    NewerEventMgr::nm = "WIFI";
    NewerEventMgr::Send(NewerEventId::StartHotUpdate);
    Drain();

    ASSERT_EQ(server.RequestCount(), 1u);
    auto rq = *server.LastRequest();
    EXPECT_EQ(rq.method, "POST");
    EXPECT_EQ(rq.path, "/event");
    EXPECT_NE(rq.Header("Content-Type").find("application/x-www-form-urlencoded"), std::string::npos);
    // Fields is a vector of pairs, so the comparison covers order, spelling and number of the
    // fields as well as their values. game and version are not set by this test and show their
    // defaults. game_version is a separate field and does not enter the signature.
    const test::Fields expected = {
        {"game", "vorn"},
        {"platform", "tw"},
        {"server", "17"},
        {"time", "1700000000"},
        {"happend_time", "1700000000"},
        {"version", "1.0"},
        {"flag", "9820045FD5046D310E2B8E8ADADF5F91"},  // MD5("1700000000" "1.0" key)
        {"channel", "101_7"},
        {"device", "android"},
        {"role_id", "555"},
        {"account_name", "ann & co"},
        {"user_ip", "10.0.0.8"},
        {"event_id", "2000004"},
        {"did", "dev-1"},
        {"game_version", "2.4.1"},
        {"os", "android"},
        {"os_version", "13"},
        {"device_name", "Pixel 7"},
        {"screen", "1080*2400"},
        {"mno", "CMCC"},
        {"nm", "WIFI"},
    };
    EXPECT_EQ(test::DecodeForm(rq.body), expected);
    EXPECT_EQ(rq.body.find(kKey), std::string::npos);  // the key itself never travels
}

TEST_F(NewerEventMgrTest, SignatureFollowsTimeAndVersion) {
    NewerEventMgr::Send(NewerEventId::StartGame);
    NewerEventMgr::Send(NewerEventId::InitFirstLua);  // same second
    // The earlier posts may still be under way here, yet they must arrive with "1.0": the form is
    // fixed when Send is called.
    NewerEventMgr::version = "2.4.1";
    // The time is held equal on purpose, so the version is the only signed input that changes.
    now = 1700000000;
    NewerEventMgr::Send(NewerEventId::InitFirstLua);
    Drain();
    auto rqs = server.Requests();
    ASSERT_EQ(rqs.size(), 3u);
    std::vector<test::Fields> forms;
    for (auto& r : rqs) forms.push_back(test::DecodeForm(r.body));
    // Arrival order is not guaranteed for concurrent posts: match by event id and version.
    auto find = [&](const std::string& id, const std::string& version) -> test::Fields {
        for (auto& f : forms)
            if (test::FieldOf(f, "event_id") == id && test::FieldOf(f, "version") == version) return f;
        return {};
    };
    auto a = find("2000002", "1.0"), b = find("2000006", "1.0"), c = find("2000006", "2.4.1");
    ASSERT_FALSE(a.empty());
    ASSERT_FALSE(b.empty());
    ASSERT_FALSE(c.empty());
    // These two events differ only in their id, which is not part of the signature, so both carry
    // the same flag.
    for (const char* k : {"time", "happend_time", "flag"}) EXPECT_EQ(test::FieldOf(a, k), test::FieldOf(b, k)) << k;
    EXPECT_EQ(test::FieldOf(c, "flag"), "25CEACB8EC6E5653184DE6454266B028");  // MD5("1700000000" "2.4.1" key)
}

TEST_F(NewerEventMgrTest, NothingIsSentInReviewModeOrWithoutEndpoint) {
    FirstUtil::IsShenHe = true;
    NewerEventMgr::Send(NewerEventId::StartHotUpdate);
    // Review mode goes off again so that the second Send is stopped by the missing endpoint alone.
    FirstUtil::IsShenHe = false;
    FirstUtil::eventUrl.clear();
    NewerEventMgr::Send(NewerEventId::StartHotUpdate);
    // Checked before any frame runs: neither call may even have started a request.
    EXPECT_EQ(engine::WebRequest::ActiveCount(), 0u);
    StepFrames(3);
    // The control: the same event with an endpoint and review mode off does go out.
    FirstUtil::eventUrl = server.Url("/event");
    NewerEventMgr::Send(NewerEventId::StartHotUpdate);
    Drain();
    // A total of one also proves that the two suppressed events did not arrive late.
    EXPECT_EQ(server.RequestCount(), 1u);
}

TEST(NewerEventMgrRegion, FindRegionName) {
    struct Case {
        std::string url, expected;
    };
    // The region is what follows the last underscore of the file name, without its extension:
    // "vorn_vorn_kr.txt" gives "kr". With no underscore the whole stem is used, as in
    // "serverlist". The extension and the leading path may both be absent.
    const std::vector<Case> cases = {
        {"http://cdn.example.com/lists/vorn_tw.txt", "tw"},
        {"http://cdn.example.com/lists/serverlist.json", "serverlist"},
        {"http://cdn.example.com/vorn_vorn_kr.txt", "kr"},
        {"http://cdn.example.com/lists/vorn_sea", "sea"},
        {"vorn_jp.txt", "jp"},
    };
    for (const auto& c : cases) {
        // A fresh value in each round keeps the previous case's result from passing for this one.
        NewerEventMgr::platform = "before";
        NewerEventMgr::FindRegionName(c.url);
        EXPECT_EQ(NewerEventMgr::platform, c.expected) << c.url;
    }
    NewerEventMgr::platform = "kept";
    NewerEventMgr::FindRegionName("");
    EXPECT_EQ(NewerEventMgr::platform, "kept");
    // A plain TEST has no fixture to clean up after it, so it must not leave its platform behind
    // for later tests.
    NewerEventMgr::ResetStatics();
}

}  // namespace
}  // namespace kz9
