// The record poster against loopback peers: the body it sends, the name-resolution retry through a
// proxy, and that every post ends with exactly one completion call.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>

#include "engine/console/Console.h"
#include "engine/core/StaticState.h"
#include "startup/FirstUtil.h"
#include "support/HttpTestServer.h"
#include "telemetry/AppPerMonitoring.h"
#include "telemetry/TelemetryClock.h"
#include "telemetry/TelemetryTestSupport.h"

namespace kz9 {
namespace {

using namespace std::chrono_literals;
using test::DecodeForm;
using test::FieldOf;

// The .invalid top-level domain is reserved and never resolves, so a lookup of this host fails on
// any properly configured network.
constexpr const char* kDeadHost = "apm-kz9.invalid";

// Every test drives the one shared AppPerMonitoring::Inst, so SetUp starts from reset statics and
// then applies the common settings. A test sets apiUrl, fills a record and calls RunAndWait; only
// after that may it look at the server's requests or at backs.
class AppPerMonitoringTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::StaticState::ResetAll();
        engine::Console::SetEcho(false);
        engine::Console::Clear();
        auto& p = AppPerMonitoring::Inst;
        // The callback captures the fixture, so no post may still be running when the fixture is
        // destroyed; TearDown waits for that.
        p.onBack = [this] { ++backs; };
        p.timeout = 2000;
        // The type given to the follow-up record that reports a failed name resolution. With 0 no
        // follow-up is sent.
        p.f_code = 7001;
    }
    void TearDown() override {
        // The wait comes before the clock and the statics are reset, so that a post still under
        // way does not lose them midway.
        AppPerMonitoring::WaitIdle(30s);
        TelemetryClock::Now = nullptr;
        engine::StaticState::ResetAll();
    }
    // Sets fourteen of the fifteen posted fields. The remaining one, log_time, comes from
    // TelemetryClock.
    void FillRecord(int code, const std::string& text) {
        auto& p = AppPerMonitoring::Inst;
        p.server_id = 12;
        p.uid = "u77";
        p.code = code;
        p.code_msg = text;
        p.did = "dev-1";
        p.device = "android";
        p.device_name = "Pixel 7";
        p.game_version = "1.2.3";
        p.os = "Android";
        p.os_version = "13";
        p.Mno = "CMCC";
        p.Nm = "WIFI";
        p.channel = "ch9";
        p.geo = "39.9,116.4";
    }
    // Runs the instance and waits until the worker has finished every step of the post.
    void RunAndWait() {
        AppPerMonitoring::Inst.Run();
        ASSERT_TRUE(AppPerMonitoring::WaitIdle(20s));
    }
    // Atomic because the completion may be called from the worker while the test thread reads the
    // count.
    std::atomic<int> backs{0};
};

TEST_F(AppPerMonitoringTest, PostsTheFieldsInOrderAsAForm) {
    test::HttpTestServer server;
    // A fixed time makes the whole body predictable, so it can be compared as one string.
    TelemetryClock::Now = [] { return 1766400000LL; };
    server.Route("/api/apm/b7d25c9e41f0a7c26", test::StatusReply(200, "ok"));
    AppPerMonitoring::Inst.apiUrl = server.Url("/api/apm/b7d25c9e41f0a7c26");
    FillRecord(1004, "role:::42:::crc mismatch");
    RunAndWait();

    ASSERT_EQ(server.RequestCount(), 1u);
    auto rq = *server.LastRequest();
    EXPECT_EQ(rq.method, "POST");
    EXPECT_EQ(rq.path, "/api/apm/b7d25c9e41f0a7c26");
    EXPECT_EQ(rq.Header("Content-Type"), "application/x-www-form-urlencoded");
    // The post must go out without an Expect header, so no 100-continue exchange precedes the
    // body.
    EXPECT_EQ(rq.Header("Expect"), "");
    EXPECT_EQ(rq.Header("Content-Length"), std::to_string(rq.body.size()));
    // Every field starts with '&', the first one included. Values are percent-encoded: ':' becomes
    // %3A, ',' becomes %2C and a space becomes %20, not '+'.
    EXPECT_EQ(rq.body,
              "&server_id=12&uid=u77&log_time=1766400000&code=1004&code_msg=role%3A%3A%3A42%3A%3A%3Acrc%20mismatch"
              "&did=dev-1&device=android&device_name=Pixel%207&game_version=1.2.3&os=Android&os_version=13"
              "&Mno=CMCC&Nm=WIFI&channel=ch9&geo=39.9%2C116.4");
    EXPECT_EQ(backs, 1);
}

// Texts that would cut or add fields if they were joined unescaped.
TEST_F(AppPerMonitoringTest, TextsCannotChangeTheFields) {
    test::HttpTestServer server;
    AppPerMonitoring::Inst.apiUrl = server.Url("/api/apm/x");
    // The separators '&' and '=', a bare '%', a line break, multi-byte UTF-8 and an empty value
    // each have to come back unchanged after decoding.
    const std::vector<std::string> texts = {
        "a&uid=evil", "k=v", "100% done", "&code=1", "line\nbreak", "中文 ✓", "",
    };
    for (const auto& text : texts) {
        server.ClearRequests();
        FillRecord(1001, text);
        // Replaces the value FillRecord has just set, so the text is tried in the middle of the
        // body and also at its very end.
        AppPerMonitoring::Inst.geo = text;
        RunAndWait();
        ASSERT_EQ(server.RequestCount(), 1u) << text;
        auto fields = DecodeForm(server.LastRequest()->body);
        // An unescaped "a&uid=evil" would add a sixteenth field, and a dropped empty value would
        // leave fewer than fifteen.
        ASSERT_EQ(fields.size(), 15u) << text;
        EXPECT_EQ(FieldOf(fields, "code_msg"), text);
        EXPECT_EQ(FieldOf(fields, "geo"), text);
        EXPECT_EQ(FieldOf(fields, "uid"), "u77");
        EXPECT_EQ(FieldOf(fields, "code"), "1001");
    }
}

TEST_F(AppPerMonitoringTest, LogTimeOfTheFirstRecordIsKept) {
    test::HttpTestServer server;
    AppPerMonitoring::Inst.apiUrl = server.Url("/api/apm/x");
    long long now = 1000;
    // Captured by reference, so changing now below moves the clock.
    TelemetryClock::Now = [&now] { return now; };
    FillRecord(1001, "first");
    RunAndWait();
    now = 1060;  // a minute later
    FillRecord(1002, "second");
    RunAndWait();
    auto rqs = server.Requests();
    ASSERT_EQ(rqs.size(), 2u);
    EXPECT_EQ(FieldOf(DecodeForm(rqs[0].body), "log_time"), "1000");
    // The second post still says 1000 although the clock reads 1060: log_time is taken once and
    // kept, while code_msg follows the new record.
    EXPECT_EQ(FieldOf(DecodeForm(rqs[1].body), "log_time"), "1000");
    EXPECT_EQ(FieldOf(DecodeForm(rqs[1].body), "code_msg"), "second");
}

// Every way a post can end calls the completion exactly once.
TEST_F(AppPerMonitoringTest, EveryEndingCallsBackOnce) {
    // The first two servers stand for the telemetry endpoint, working and broken. The third plays
    // the name-resolution service, whose answer here holds no address.
    test::HttpTestServer ok, failing, dns;
    ok.Route("/api/apm/x", test::StatusReply(200, "ok"));
    failing.Route("/api/apm/x", test::StatusReply(500, "down"));
    dns.Route("/d", test::StatusReply(200, "no address"));
    struct Case {
        const char* name;
        std::string url;
        std::string apmHost;
        std::string dnsBase;
        const char* consoleFragment;  // expected on the exception channel ("" = none)
    };
    // The refused case uses a loopback port that was just found free, so nothing should be
    // listening there. The three unresolved cases differ in what the retry lacks: the service's
    // base, the host name to ask about, or a usable address in the answer.
    const std::vector<Case> cases = {
        {"success", ok.Url("/api/apm/x"), "", "", ""},
        {"http error", failing.Url("/api/apm/x"), "", "", "ProtocolError"},
        {"refused", "http://127.0.0.1:" + std::to_string(test::FreeLoopbackPort()) + "/api/apm/x", "", "",
         "ConnectFailure"},
        {"unresolved, no service", std::string("http://") + kDeadHost + "/api/apm/x", kDeadHost, "",
         "NameResolutionFailure"},
        {"unresolved, no host to ask", std::string("http://") + kDeadHost + "/api/apm/x", "", dns.Url("/"),
         "NameResolutionFailure"},
        {"unresolved, answer without address", std::string("http://") + kDeadHost + "/api/apm/x", kDeadHost,
         dns.Url("/"), "NameResolutionFailure"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases share the fixture, the console and the dns server, so each starts from zero
        // and the counts below belong to one post.
        backs = 0;
        engine::Console::Clear();
        dns.ClearRequests();
        FirstUtil::apmHost = c.apmHost;
        FirstUtil::apmDnsIp = c.dnsBase;
        AppPerMonitoring::Inst.apiUrl = c.url;
        FillRecord(1001, "r");
        RunAndWait();
        EXPECT_EQ(backs, 1);
        if (*c.consoleFragment)
            EXPECT_TRUE(engine::Console::Contains(engine::LogChannel::Exception, c.consoleFragment));
        else
            EXPECT_TRUE(engine::Console::Lines(engine::LogChannel::Exception).empty());
        // The service is asked only when there is a base and a host name.
        EXPECT_EQ(dns.RequestCount(), (!c.apmHost.empty() && !c.dnsBase.empty()) ? 1u : 0u);
    }
}

TEST_F(AppPerMonitoringTest, DnsRetryGetTakesTheFirstIPv4Piece) {
    test::HttpTestServer dns;
    FirstUtil::apmDnsIp = dns.Url("/");
    struct Case {
        test::Reply reply;
        std::string expected;
    };
    // The answer is a list separated by ';'. A trailing line break is tolerated, numbers above 255
    // are refused, and the body of an error status is ignored even when it holds a valid address.
    // "0" stands for no address.
    const std::vector<Case> cases = {
        {test::StatusReply(200, "10.1.2.3;10.9.9.9"), "10.1.2.3"},
        {test::StatusReply(200, "127.0.0.1\n"), "127.0.0.1"},
        {test::StatusReply(200, "example;10.1.2.3"), "0"},  // only the first piece counts
        {test::StatusReply(200, "256.300.1.1"), "0"},
        {test::StatusReply(200, ""), "0"},
        {test::StatusReply(502, "10.1.2.3"), "0"},
    };
    for (const auto& c : cases) {
        dns.Route("/d", c.reply);
        EXPECT_EQ(AppPerMonitoring::Inst.DnsRetryGet("apm.example.com"), c.expected) << c.reply.body;
    }
    // The last query of the loop above; the host name travels in the dn parameter.
    auto rq = *dns.LastRequest();
    EXPECT_EQ(rq.method, "GET");
    EXPECT_EQ(rq.query, "dn=apm.example.com");

    // Cleared so that the zero count below covers just the next two calls, which must give up
    // before sending anything.
    dns.ClearRequests();
    EXPECT_EQ(AppPerMonitoring::Inst.DnsRetryGet("a"), "0");  // too short to ask about
    FirstUtil::apmDnsIp.clear();
    EXPECT_EQ(AppPerMonitoring::Inst.DnsRetryGet("apm.example.com"), "0");
    EXPECT_EQ(dns.RequestCount(), 0u);

    // With a service that refuses the connection, the error is logged on the exception channel and
    // the caller still gets "0" instead of an exception.
    FirstUtil::apmDnsIp = "http://127.0.0.1:" + std::to_string(test::FreeLoopbackPort()) + "/";
    EXPECT_EQ(AppPerMonitoring::Inst.DnsRetryGet("apm.example.com"), "0");
    EXPECT_TRUE(engine::Console::Contains(engine::LogChannel::Exception, "name-resolution query"));
}

// The telemetry host does not resolve; the service names 127.0.0.1 first, which acts as HTTP proxy.
class DnsRetryTest : public AppPerMonitoringTest {
protected:
    void Check(test::CaptureServer& proxy) {
        test::HttpTestServer dns;
        dns.Route("/d", test::StatusReply(200, "127.0.0.1;10.20.30.40"));
        FirstUtil::apmHost = kDeadHost;
        FirstUtil::apmDnsIp = dns.Url("/");
        // The service names only an address; the port comes from this setting, so the capture
        // server can sit on any port.
        AppPerMonitoring::Inst.proxyPort = proxy.port();
        const std::string url = std::string("http://") + kDeadHost + "/api/apm/b7d25c9e41f0a7c26";
        AppPerMonitoring::Inst.apiUrl = url;
        // A text that looks like the fields the follow-up replaces.
        const std::string text = "r:::1:::bad &code=1001&code_msg=x";
        FillRecord(1001, text);
        RunAndWait();

        ASSERT_EQ(dns.RequestCount(), 1u);
        EXPECT_EQ(dns.LastRequest()->query, std::string("dn=") + kDeadHost);
        auto seen = proxy.Requests();
        // An ASSERT, because seen[0] and seen[1] are read below.
        ASSERT_EQ(seen.size(), 2u);
        for (const auto& s : seen) {
            EXPECT_EQ(s.method, "POST");
            // A client talking to an HTTP proxy puts the full URL in the request line, so the
            // unresolvable name still reaches the proxy.
            EXPECT_EQ(s.target, url);  // the request keeps its URL and host through the proxy
            EXPECT_EQ(s.host, kDeadHost);
        }
        auto first = DecodeForm(seen[0].body);
        EXPECT_EQ(FieldOf(first, "code"), "1001");
        EXPECT_EQ(FieldOf(first, "code_msg"), text);

        auto follow = DecodeForm(seen[1].body);
        ASSERT_EQ(follow.size(), 15u);
        // The value SetUp put in f_code replaces the record's 1001.
        EXPECT_EQ(FieldOf(follow, "code"), "7001");
        const std::string msg = FieldOf(follow, "code_msg");
        EXPECT_EQ(msg.rfind("ip:'127.0.0.1',status:'NameResolutionFailure',msg:'", 0), 0u) << msg;
        EXPECT_NE(msg.find(kDeadHost), std::string::npos) << msg;
        EXPECT_EQ(msg.back(), '\'');
        // Everything else is the failed record's.
        for (const auto& [k, v] : first)
            if (k != "code" && k != "code_msg") EXPECT_EQ(FieldOf(follow, k), v) << k;
        // The failed post, the re-send and the follow-up together still count as one completion.
        EXPECT_EQ(backs, 1);
    }
};

TEST_F(DnsRetryTest, ResendsThroughTheResolvedAddressOnPort80) {
    test::CaptureServer proxy(80);
    // Ports below 1024 usually need privileges, so a failed bind skips the test; the next test
    // covers the same path on a free port.
    if (!proxy.ok()) GTEST_SKIP() << "cannot bind 127.0.0.1:80 (needs root, or the port is taken)";
    Check(proxy);
}

TEST_F(DnsRetryTest, ResendsThroughTheConfiguredProxyPort) {
    // Port 0 lets the system choose a free port, which Check reads back through port(). That needs
    // no privileges, so a failed bind is an error here.
    test::CaptureServer proxy(0);
    ASSERT_TRUE(proxy.ok());
    Check(proxy);
}

TEST_F(DnsRetryTest, NoFollowUpWithoutItsType) {
    test::CaptureServer proxy(0);
    test::HttpTestServer dns;
    dns.Route("/d", test::StatusReply(200, "127.0.0.1"));
    FirstUtil::apmHost = kDeadHost;
    FirstUtil::apmDnsIp = dns.Url("/");
    AppPerMonitoring::Inst.proxyPort = proxy.port();
    AppPerMonitoring::Inst.apiUrl = std::string("http://") + kDeadHost + "/api/apm/x";
    // Overrides the 7001 from SetUp; the rest of the retry is set up as in Check.
    AppPerMonitoring::Inst.f_code = 0;
    FillRecord(1001, "r");
    RunAndWait();
    EXPECT_EQ(proxy.Count(), 1u);  // the re-send only
    EXPECT_EQ(backs, 1);
}

}  // namespace
}  // namespace kz9
