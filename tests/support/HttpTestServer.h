#pragma once
// A loopback HTTP server (cpp-httplib) on an ephemeral port for tests. It serves a folder and/or
// fixed routes, can answer a chosen status, body and headers, wait before answering, drop the
// connection mid-answer, or fail the first N requests; it records every request it saw.
//   kz9::test::HttpTestServer server;
//   server.ServeFolder(dir.path());
//   server.Route("/check.txt", {.status = 200, .body = "a;b"});
//   auto url = server.Url("/check.txt");
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kz9::test {

using HeaderList = std::vector<std::pair<std::string, std::string>>;

struct RecordedRequest {
    std::string method;
    std::string path;    // without the query
    std::string query;   // raw, without '?'
    HeaderList headers;  // as received
    std::string body;
    // First value of a header, case-insensitive; "" when absent.
    std::string Header(const std::string& name) const;
};

struct Reply {
    int status = 200;
    std::string body;
    HeaderList headers;                // cpp-httplib sends them sorted by name
    std::string contentType = "text/plain";
    std::chrono::milliseconds delay{0};  // before the answer starts
    // Sends the status line, headers and half the body (with the full Content-Length), then closes.
    bool drop = false;
};

// A loopback TCP port that was free a moment ago (for peers started by tests, or to be refused).
int FreeLoopbackPort();

// A reply of just a status and a body.
inline Reply StatusReply(int status, std::string body = {}) {
    Reply r;
    r.status = status;
    r.body = std::move(body);
    return r;
}

class HttpTestServer {
public:
    HttpTestServer();   // listening on 127.0.0.1, port chosen by the system
    ~HttpTestServer();  // stops and joins
    HttpTestServer(const HttpTestServer&) = delete;
    HttpTestServer& operator=(const HttpTestServer&) = delete;

    int port() const;
    std::string Url(const std::string& path = "/") const;  // "http://127.0.0.1:<port><path>"

    // GET of files under `dir` (after routes). Answers carry an ETag and honour If-None-Match (304).
    void ServeFolder(std::string dir);
    // A fixed answer for one path (any method); replaces an earlier one.
    void Route(const std::string& path, Reply reply);
    void Handle(const std::string& path, std::function<Reply(const RecordedRequest&)> handler);
    // The next `n` requests (any path) get `failure` instead of their answer.
    void FailFirst(int n, Reply failure = StatusReply(503, "unavailable"));
    // Added to every answer's delay.
    void SetDelay(std::chrono::milliseconds delay);

    std::vector<RecordedRequest> Requests() const;
    std::size_t RequestCount() const;
    std::optional<RecordedRequest> LastRequest() const;
    void ClearRequests();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace kz9::test
