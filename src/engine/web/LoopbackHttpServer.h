#pragma once
// A loopback HTTP server (cpp-httplib) on its own thread: the peer of the tests, the telemetry
// capture server and the demo's content server and telemetry sink. It serves exact routes, then a
// fallback handler, then a folder; it can answer a chosen status, body and headers, wait before
// answering, drop the connection mid-answer, or fail the first N requests; it records every request.
//   engine::LoopbackHttpServer server;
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

namespace kz9::engine {

using HeaderList = std::vector<std::pair<std::string, std::string>>;

struct LoopbackRequest {
    std::string method;
    std::string target;  // as sent: "/a?b", or the absolute URL a proxy is asked for
    std::string path;    // without the query
    std::string query;   // raw, without '?'
    HeaderList headers;  // as received
    std::string body;
    // First value of a header, case-insensitive; "" when absent.
    std::string Header(const std::string& name) const;
    // The Host header without its port.
    std::string HostName() const;
};

struct LoopbackReply {
    int status = 200;
    std::string body;
    HeaderList headers;                // cpp-httplib sends them sorted by name
    std::string contentType = "text/plain";
    std::chrono::milliseconds delay{0};  // before the answer starts
    // Sends the status line, headers and half the body (with the full Content-Length), then closes.
    bool drop = false;
};

// A reply of just a status and a body.
inline LoopbackReply StatusReply(int status, std::string body = {}) {
    LoopbackReply r;
    r.status = status;
    r.body = std::move(body);
    return r;
}

// A loopback TCP port that was free a moment ago (for peers started elsewhere, or to be refused).
int FreeLoopbackPort();

struct LoopbackHttpOptions {
    int port = 0;  // 0: chosen by the system
    // One request per connection: a kept-alive connection holds the server's stop for seconds,
    // which tests that start and stop many servers feel; the demo keeps connections alive.
    bool oneRequestPerConnection = true;
};

class LoopbackHttpServer {
public:
    using Handler = std::function<LoopbackReply(const LoopbackRequest&)>;

    // Listening on 127.0.0.1; throws std::runtime_error when the port cannot be bound.
    explicit LoopbackHttpServer(LoopbackHttpOptions options = {});
    ~LoopbackHttpServer();  // stops and joins
    LoopbackHttpServer(const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

    int port() const;
    std::string Url(const std::string& path = "/") const;  // "http://127.0.0.1:<port><path>"

    // GET of files under `dir` (after routes and the fallback). Answers carry an ETag and honour
    // If-None-Match (304).
    void ServeFolder(std::string dir);
    // A fixed answer for one path (any method); replaces an earlier one.
    void Route(const std::string& path, LoopbackReply reply);
    void Handle(const std::string& path, Handler handler);
    // Answers every request no route takes; returning nullopt passes it on to the folder.
    void Fallback(std::function<std::optional<LoopbackReply>(const LoopbackRequest&)> handler);
    // The next `n` requests (any path) get `failure` instead of their answer.
    void FailFirst(int n, LoopbackReply failure = StatusReply(503, "unavailable"));
    // Added to every answer's delay.
    void SetDelay(std::chrono::milliseconds delay);

    std::vector<LoopbackRequest> Requests() const;
    std::size_t RequestCount() const;
    std::optional<LoopbackRequest> LastRequest() const;
    void ClearRequests();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace kz9::engine
