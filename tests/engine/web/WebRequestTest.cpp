/*
 * Exercises web requests over HTTP, file and jar URLs, from sending to decoded result. Most tests
 * build a request, send it and pump it from the test thread until it is done, then look at its
 * status, failure kind, headers or data. A loopback server and a temporary directory supply the
 * content, and a small raw socket server takes over where the exact response bytes matter. The set
 * of active requests is shared by the whole process, so the fixture checks after each test that
 * none is left in it.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>


#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "engine/assets/ArchiveWriter.h"
#include "engine/assets/AssetArchive.h"
#include "engine/assets/Picture.h"
#include "engine/web/WebRequest.h"
#include "support/HttpTestServer.h"
#include "support/TempDir.h"

namespace kz9::engine {
namespace {
using test::HttpTestServer;
using test::Reply;
using test::TempDir;

// Drives the pump (no Player here) until the request is done or 10 s of real time pass.
bool Wait(const std::shared_ptr<WebRequest>& rq) {
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!rq->IsDone() && std::chrono::steady_clock::now() < until) WebRequest::PumpAll(5);
    return rq->IsDone();
}

// Returns the request even when it failed or ran out of time, so callers still have to check the
// outcome. ASSERT macros need a void function, hence EXPECT here.
std::shared_ptr<WebRequest> Load(const std::string& url, DownloadKind kind = DownloadKind::Plain, double timeout = 10) {
    auto rq = WebRequest::Get(url, kind);
    rq->set_timeout(timeout);
    rq->Send();
    EXPECT_TRUE(Wait(rq)) << url;
    return rq;
}

Reply Body(std::string body, test::HeaderList headers = {}) {
    Reply r;
    r.body = std::move(body);
    r.headers = std::move(headers);
    return r;
}

class WebRequestTest : public ::testing::Test {
protected:
    void SetUp() override {
        server.Route("/hello.txt", Body("hello"));
        dir.Write("files/hello.txt", "hello");
        dir.Write("my files/héllo.txt", "hello");
        dir.Write("pkg/assets/hello.txt", "hello");
        // Entry names are relative to pkg, so the file is reached as assets/hello.txt inside the
        // archive.
        test::ZipFolder(dir / "pkg", dir / "app.zip");
    }
    void TearDown() override { EXPECT_EQ(WebRequest::ActiveCount(), 0u); }
    std::string FileUrl(const std::string& rel) const { return "file://" + (dir / rel).string(); }
    // The part before "!/" is the archive's path, the part after it the entry's name.
    std::string JarUrl(const std::string& entry) const { return "jar:file://" + (dir / "app.zip").string() + "!/" + entry; }

    HttpTestServer server;
    TempDir dir;
};

TEST_F(WebRequestTest, EveryUrlKindGivesTheBody) {
    // Paths work both raw and percent-escaped: %20 is the space and %C3%A9 the two UTF-8 bytes of
    // é. A query after a file or jar path is ignored, so hello.txt?13342 still reads hello.txt.
    for (const std::string& url : {server.Url("/hello.txt"), FileUrl("files/hello.txt"), FileUrl("my files/héllo.txt"),
                                   FileUrl("my%20files/h%C3%A9llo.txt"), FileUrl("files/hello.txt?13342"), JarUrl("assets/hello.txt"), JarUrl("assets/hello.txt?7")}) {
        auto rq = Load(url);
        EXPECT_TRUE(rq->succeeded()) << url << ": " << rq->error();
        EXPECT_EQ(rq->text(), "hello") << url;
        // File and jar reads report 200 as well, so callers can treat every kind of URL alike.
        EXPECT_EQ(rq->responseCode(), 200) << url;
        EXPECT_EQ(rq->error(), "") << url;
    }
}

TEST_F(WebRequestTest, FailureKindsAreToldApart) {
    server.Route("/missing", [] { Reply r = Body("nope"); r.status = 404; return r; }());
    // The reply comes after 1 s while its case allows 0.3 s, so the timeout has to strike first.
    server.Route("/slow", [] { Reply r = Body("late"); r.delay = std::chrono::milliseconds(1000); return r; }());
    server.Route("/drop", [] { Reply r = Body(std::string(100000, 'd')); r.drop = true; return r; }());
    struct Case {
        std::string url;
        RequestFailure failure;
        long long status;
        const char* errorStart;
        double timeout;
    };
    // The status is 0 wherever no response arrived. The dropped reply keeps 200, because its
    // status line got through before the connection broke, yet it still counts as a network
    // failure. FileUrl("files") names a directory, which fails like an absent file.
    const std::vector<Case> cases = {
        {server.Url("/missing"), RequestFailure::Http, 404, "HTTP/1.1 404", 10},
        {"http://127.0.0.1:" + std::to_string(test::FreeLoopbackPort()) + "/x", RequestFailure::Network, 0, "Cannot connect", 10},
        {"http://kz9-content.invalid/x", RequestFailure::NameResolution, 0, "Cannot resolve", 10},
        {server.Url("/slow"), RequestFailure::Timeout, 0, "Request timeout", 0.3},
        {server.Url("/drop"), RequestFailure::Network, 200, "", 10},
        {FileUrl("files/absent.txt"), RequestFailure::Network, 0, "Cannot read file", 10},
        {FileUrl("files"), RequestFailure::Network, 0, "Cannot read file", 10},
        {JarUrl("assets/absent.txt"), RequestFailure::Network, 0, "Cannot read file", 10},
        {"jar:file://" + (dir / "no-such.zip").string() + "!/assets/a", RequestFailure::Network, 0, "Cannot read file", 10},
    };
    for (auto& c : cases) {
        auto rq = Load(c.url, DownloadKind::Plain, c.timeout);
        EXPECT_FALSE(rq->succeeded()) << c.url;
        EXPECT_EQ(rq->failure(), c.failure) << c.url << ": " << ToString(rq->failure()) << " " << rq->error();
        // Exactly one of the two flags is set for a failure: timeouts, unresolved names and
        // unreadable files all count as network errors.
        EXPECT_EQ(rq->isHttpError(), c.failure == RequestFailure::Http) << c.url;
        EXPECT_EQ(rq->isNetworkError(), c.failure != RequestFailure::Http) << c.url;
        EXPECT_EQ(rq->responseCode(), c.status) << c.url;
        EXPECT_FALSE(rq->error().empty()) << c.url;
        // rfind from position 0 can only match at the start, which makes this a prefix test. An
        // empty errorStart matches any text, leaving the dropped reply with just the non-empty
        // check above.
        EXPECT_EQ(rq->error().rfind(c.errorStart, 0), 0u) << c.url << ": " << rq->error();
    }
}

TEST_F(WebRequestTest, MissingJarEntryFailsLikeAMissingFile) {
    auto file = Load(FileUrl("files/absent.txt"));
    auto jar = Load(JarUrl("assets/absent.txt"));
    EXPECT_EQ(jar->failure(), file->failure());
    EXPECT_EQ(jar->responseCode(), file->responseCode());
    EXPECT_EQ(jar->isNetworkError(), file->isNetworkError());
    EXPECT_TRUE(jar->data().empty());
}

// Answers one connection with a fixed raw response (cpp-httplib would sort the headers).
class RawHttpServer {
public:
    // Port 0 lets the system choose, and getsockname reads the choice back. The socket listens
    // before the thread starts, so a client may connect as soon as the constructor returns; the
    // connection waits in the queue until accept takes it.
    explicit RawHttpServer(std::string response) {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(fd_, 1);
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
        // The response is captured by value because the thread outlives the constructor's
        // parameter.
        thread_ = std::thread([this, response] {
            int c = ::accept(fd_, nullptr, nullptr);
            // Reached when the destructor shuts the socket down before any client came.
            if (c < 0) return;
            std::string got;
            char buf[1024];
            // Reading stops at the blank line that ends the request headers; a request body would
            // not be waited for, which is enough for a GET.
            ssize_t n;
            while (got.find("\r\n\r\n") == std::string::npos && (n = ::recv(c, buf, sizeof buf, 0)) > 0) got.append(buf, n);
            ::send(c, response.data(), response.size(), MSG_NOSIGNAL);
            ::close(c);
        });
    }
    // The shutdown wakes a thread still blocked in accept; without it, join would hang if no
    // request was made. The descriptor is closed only after the join, so its number cannot be
    // reused while the thread still holds it.
    ~RawHttpServer() {
        ::shutdown(fd_, SHUT_RDWR);
        thread_.join();
        ::close(fd_);
    }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/h"; }

private:
    int fd_ = -1;
    int port_ = 0;
    std::thread thread_;
};

TEST_F(WebRequestTest, ResponseHeadersKeepTheirArrivalOrder) {
    // The names are out of alphabetical order and X-Alpha comes twice, so sorting or merging would
    // show. The blanks around the 3 must be trimmed.
    RawHttpServer raw("HTTP/1.1 200 OK\r\nX-Zeta: 1\r\nX-Alpha: 2\r\nX-Mid:  3 \r\nX-Alpha: 4\r\n"
                      "Content-Length: 1\r\nConnection: close\r\n\r\nx");
    auto rq = Load(raw.Url());
    EXPECT_TRUE(rq->succeeded()) << rq->error();
    std::vector<std::string> seen;
    for (auto& [k, v] : rq->responseHeaders())
        if (k.rfind("X-", 0) == 0) seen.push_back(k + "=" + v);
    EXPECT_EQ(seen, (std::vector<std::string>{"X-Zeta=1", "X-Alpha=2", "X-Mid=3", "X-Alpha=4"}));
    // Lookup ignores case and gives the first of repeated headers: 2, not 4.
    EXPECT_EQ(rq->GetResponseHeader("x-alpha"), "2");
    EXPECT_FALSE(rq->GetResponseHeader("X-None"));
}

TEST_F(WebRequestTest, ConditionalFetchGets304WithTheEntityTag) {
    dir.Write("files/page.txt", "page");
    server.ServeFolder((dir / "files").string());
    auto first = Load(server.Url("/page.txt"));
    ASSERT_TRUE(first->succeeded());
    auto tag = first->GetResponseHeader("ETag");
    ASSERT_TRUE(tag);
    // Built by hand because Load has no way to add a header before sending.
    auto second = WebRequest::Get(server.Url("/page.txt"));
    second->SetRequestHeader("If-None-Match", *tag);
    second->Send();
    ASSERT_TRUE(Wait(second));
    EXPECT_EQ(second->responseCode(), 304);
    EXPECT_TRUE(second->succeeded()) << "304 is not an HTTP error";
    EXPECT_TRUE(second->data().empty());
    EXPECT_EQ(server.LastRequest()->Header("If-None-Match"), *tag);
}

TEST_F(WebRequestTest, FormPostSendsUrlEncodedUtf8AndNeedsNoWaiter) {
    // No handle is kept, so the active count falling to zero is the only sign that the post has
    // finished.
    WebRequest::SendForm(server.Url("/post"), {{"name", "李 雷"}, {"a&b", "1=2"}});
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (WebRequest::ActiveCount() > 0 && std::chrono::steady_clock::now() < until) WebRequest::PumpAll(5);
    auto rq = server.LastRequest();
    ASSERT_TRUE(rq);
    EXPECT_EQ(rq->method, "POST");
    // Worked through: the first name character becomes its three UTF-8 bytes %E6%9D%8E, the space
    // %20 and not a plus sign, the & inside the key %26 and the = inside the value %3D. Only the
    // separators between keys and pairs stay bare.
    EXPECT_EQ(rq->body, "name=%E6%9D%8E%20%E9%9B%B7&a%26b=1%3D2");
    EXPECT_EQ(rq->Header("Content-Type"), "application/x-www-form-urlencoded");
}

TEST_F(WebRequestTest, BlockingPostOnAWorkerThroughAProxy) {
    // The worker's form: a raw body, sent on its own thread. The host does not resolve; the
    // loopback server, used as the proxy, still gets the request for it.
    std::shared_ptr<WebRequest> rq;
    std::thread worker([&] {
        rq = WebRequest::Post("http://kz9-telemetry.invalid/apm", "a=1&b=x y", "application/x-www-form-urlencoded");
        rq->set_timeout(10);
        rq->set_proxy("127.0.0.1:" + std::to_string(server.port()));
        // Returns when the request is finished, so nothing has to pump it.
        rq->SendBlocking();
    });
    // The join also makes the worker's writes to rq visible here; reading it earlier would be a
    // data race.
    worker.join();
    ASSERT_TRUE(rq->IsDone());
    auto seen = server.LastRequest();
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->method, "POST");
    // Post sends its body untouched: the space is not escaped, although the content type names the
    // form encoding.
    EXPECT_EQ(seen->body, "a=1&b=x y");
    EXPECT_EQ(seen->Header("Host"), "kz9-telemetry.invalid");
    // The client must not ask for a 100 Continue before it sends the body.
    EXPECT_EQ(seen->Header("Expect"), "");
    EXPECT_EQ(WebRequest::ActiveCount(), 0u);

    auto direct = WebRequest::Post("http://kz9-telemetry.invalid/apm", "x", "text/plain");
    // An empty proxy means a direct connection, so now the client has to resolve the host itself;
    // .invalid names are reserved and never resolve.
    direct->set_proxy("");
    direct->SendBlocking();
    EXPECT_EQ(direct->failure(), RequestFailure::NameResolution);
}

TEST_F(WebRequestTest, RequestHeadersAndTimeoutOnlyWhenSet) {
    auto rq = WebRequest::Get(server.Url("/hello.txt"));
    rq->SetRequestHeader("X-Token", "a");
    rq->SetRequestHeader("x-token", "b");  // replaces, whatever the case
    rq->Send();
    ASSERT_TRUE(Wait(rq));
    EXPECT_EQ(server.LastRequest()->Header("X-Token"), "b");
    // Fetch creates and sends in one step, so no Send follows; a timeout of 0 means that none was
    // set.
    auto fetch = WebRequest::Fetch(server.Url("/hello.txt"));
    EXPECT_EQ(fetch->timeout(), 0);
    ASSERT_TRUE(Wait(fetch));
    EXPECT_EQ(fetch->text(), "hello");
}

TEST_F(WebRequestTest, PictureAndArchiveRequestsDecodeOrFail) {
    // The sides differ, 4 by 3, so swapped width and height would be noticed.
    server.Route("/p.png", Body([] { auto b = test::MakePng(4, 3, 0x0000FFFFu, 0xFFFFFFFFu); return std::string(b.begin(), b.end()); }()));
    ArchiveWriter w;
    w.Add("a.txt", {'A'});
    auto ab = w.ToBytes();
    server.Route("/a.ab", Body(std::string(ab.begin(), ab.end())));

    auto pic = Load(server.Url("/p.png"), DownloadKind::Picture);
    ASSERT_TRUE(pic->succeeded()) << pic->error();
    ASSERT_TRUE(pic->picture());
    EXPECT_EQ(pic->picture()->width(), 4);
    EXPECT_EQ(pic->picture()->PixelRGBA(1, 1), 0x0000FFFFu);

    auto arc = Load(server.Url("/a.ab"), DownloadKind::Archive);
    ASSERT_TRUE(arc->succeeded()) << arc->error();
    ASSERT_TRUE(arc->archive());
    EXPECT_EQ(arc->archive()->LoadText("a")->text(), "A");

    // The transfer itself works and returns "hello"; the failure comes from decoding, which sets
    // it apart from Http and Network failures.
    for (auto kind : {DownloadKind::Picture, DownloadKind::Archive}) {
        auto bad = Load(server.Url("/hello.txt"), kind);
        EXPECT_EQ(bad->failure(), RequestFailure::DataProcessing);
        EXPECT_FALSE(bad->error().empty());
    }
    // A plain request decodes on demand.
    auto plain = Load(server.Url("/p.png"));
    ASSERT_TRUE(plain->picture());
    EXPECT_EQ(plain->picture()->height(), 3);
    // On a plain request, data that is no picture gives null, with no failed expectation in Load,
    // since the download was fine.
    EXPECT_FALSE(Load(server.Url("/hello.txt"))->picture());
}

TEST_F(WebRequestTest, TextDecodingFollowsByteOrderMarkAndCharset) {
    // Byte E9 is é in ISO-8859-1; text() returns UTF-8, where the same letter is C3 A9.
    server.Route("/latin1", Body("caf\xE9", {{"Content-Type", "text/plain; charset=ISO-8859-1"}}));
    // The length is given because the text contains zero bytes: two for the mark and two for each
    // letter make 6. Without it the string would end after the h.
    server.Route("/utf16", Body(std::string("\xFF\xFE" "h\0i\0", 6)));
    server.Route("/bom", Body("\xEF\xBB\xBFok"));
    EXPECT_EQ(Load(server.Url("/latin1"))->text(), "caf\xC3\xA9");
    EXPECT_EQ(Load(server.Url("/utf16"))->text(), "hi");
    EXPECT_EQ(Load(server.Url("/bom"))->text(), "ok");
}

TEST_F(WebRequestTest, RedirectsStayOnHttp) {
    server.Handle("/to-file", [this](const test::RecordedRequest&) {
        // The target exists and can be read when asked for directly, so the failure below comes
        // from the redirect and not from an absent file.
        Reply r = Body("", {{"Location", FileUrl("files/hello.txt")}});
        r.status = 302;
        return r;
    });
    server.Handle("/to-hello", [this](const test::RecordedRequest&) {
        Reply r = Body("", {{"Location", server.Url("/hello.txt")}});
        r.status = 302;
        return r;
    });
    auto ok = Load(server.Url("/to-hello"));
    EXPECT_TRUE(ok->succeeded());
    EXPECT_EQ(ok->text(), "hello");
    auto refused = Load(server.Url("/to-file"));
    EXPECT_EQ(refused->failure(), RequestFailure::Network);
    EXPECT_TRUE(refused->data().empty());
}

TEST_F(WebRequestTest, AbortAndDisposeRelease) {
    // The 300 ms delay keeps the request in flight while the checks before Dispose run.
    server.Route("/slow", [] { Reply r = Body("late"); r.delay = std::chrono::milliseconds(300); return r; }());
    auto rq = WebRequest::Get(server.Url("/slow"));
    rq->Send();
    // A single pump without waiting lets the transfer begin but leaves no time for the delayed
    // reply.
    WebRequest::PumpAll(0);
    EXPECT_FALSE(rq->IsDone());
    EXPECT_EQ(WebRequest::ActiveCount(), 1u);
    rq->Dispose();
    EXPECT_TRUE(rq->IsDone());
    EXPECT_EQ(rq->failure(), RequestFailure::Aborted);
    EXPECT_EQ(WebRequest::ActiveCount(), 0u);
    rq->Send();  // disposed: nothing happens
    EXPECT_EQ(WebRequest::ActiveCount(), 0u);

    auto done = Load(server.Url("/hello.txt"));
    // Disposing after completion drops the body and headers too, so results have to be read or
    // taken before.
    done->Dispose();
    EXPECT_TRUE(done->disposed());
    EXPECT_TRUE(done->data().empty());
    EXPECT_TRUE(done->responseHeaders().empty());
}

}  // namespace
}  // namespace kz9::engine
