/*
 * Runs cpp-httplib on its own thread and answers requests through one function, Serve. Serve
 * copies the request into a LoopbackRequest, logs it, then takes the first reply it finds: a
 * queued failure, the exact route, the fallback, the folder, and at last a 404. Delay, headers and
 * a deliberate mid-body drop are applied to that reply at the end. Routes, the fallback, the
 * failure count, the delay and the log are shared with the caller's threads under one mutex.
 */
#include "engine/web/LoopbackHttpServer.h"

#include <httplib.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace kz9::engine {
namespace {
bool SameName(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

std::string ContentTypeOf(const std::filesystem::path& p) {
    auto ext = p.extension().string();
    if (ext == ".txt") return "text/plain";
    if (ext == ".html") return "text/html";
    if (ext == ".json") return "application/json";
    if (ext == ".png") return "image/png";
    if (ext == ".jpg" || ext == ".jpeg") return "image/jpeg";
    return "application/octet-stream";
}
}  // namespace

int FreeLoopbackPort() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) throw std::runtime_error("FreeLoopbackPort: no socket");
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    // The port field is zero here, so bind lets the system choose one and getsockname reads it
    // back. The socket is closed before returning, so another process can take the port at any
    // time after.
    bool ok = ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
              ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0;
    ::close(fd);
    if (!ok) throw std::runtime_error("FreeLoopbackPort: cannot bind");
    return ntohs(a.sin_port);
}

std::string LoopbackRequest::Header(const std::string& name) const {
    for (auto& [k, v] : headers)
        if (SameName(k, name)) return v;
    return "";
}

std::string LoopbackRequest::HostName() const {
    std::string host = Header("Host");
    if (auto colon = host.rfind(':'); colon != std::string::npos) host.resize(colon);
    return host;
}

struct LoopbackHttpServer::Impl {
    httplib::Server server;
    std::thread thread;
    int port = 0;
    mutable std::mutex mutex;
    std::vector<LoopbackRequest> requests;
    std::map<std::string, LoopbackHttpServer::Handler> routes;
    std::function<std::optional<LoopbackReply>(const LoopbackRequest&)> fallback;
    std::string folder;
    int failLeft = 0;
    LoopbackReply failure;
    std::chrono::milliseconds delay{0};

    std::optional<LoopbackReply> FromFolder(const LoopbackRequest& rq) {
        if (folder.empty() || (rq.method != "GET" && rq.method != "HEAD")) return std::nullopt;
        namespace fs = std::filesystem;
        // relative_path drops the leading '/', without which the join below would replace the
        // folder with the request's path. After normalising, "/a/../b.txt" is "b.txt", while
        // "/../b.txt" keeps its ".." in front and is turned down.
        fs::path rel = fs::path(rq.path).relative_path().lexically_normal();
        if (rel.empty() || *rel.begin() == "..") return std::nullopt;
        fs::path file = fs::path(folder) / rel;
        std::error_code ec;
        if (!fs::is_regular_file(file, ec)) return std::nullopt;
        std::ifstream in(file, std::ios::binary);
        std::ostringstream ss;
        ss << in.rdbuf();
        LoopbackReply r;
        r.body = ss.str();
        r.contentType = ContentTypeOf(file);
        char tag[32];
        // The tag is the CRC-32 and the size of the body in hex, within quotes, so it changes with
        // the content and not with the file's date. At most 8 + 16 digits, a dash and two quotes
        // make 27 characters, which fit the buffer with the terminator.
        std::snprintf(tag, sizeof tag, "\"%lx-%zx\"",
                      crc32(0, reinterpret_cast<const Bytef*>(r.body.data()), static_cast<uInt>(r.body.size())),
                      r.body.size());
        r.headers.push_back({"ETag", tag});
        std::string inm = rq.Header("If-None-Match");
        // The header may list several tags, so the tag is searched for inside it; its quotes keep
        // it from matching part of a longer one.
        if (!inm.empty() && (inm == "*" || inm.find(tag) != std::string::npos)) {
            r.status = 304;
            r.body.clear();
        }
        return r;
    }

    void Serve(const httplib::Request& req, httplib::Response& res) {
        LoopbackRequest rq;
        rq.method = req.method;
        rq.target = req.target;
        rq.path = req.path;
        auto q = req.target.find('?');
        if (q != std::string::npos) rq.query = req.target.substr(q + 1);
        for (auto& [k, v] : req.headers) rq.headers.push_back({k, v});
        rq.body = req.body;

        std::optional<LoopbackReply> reply;
        std::chrono::milliseconds extra{0};
        {
            // Logged before any answer is made, so a handler already finds its own request in the
            // log. Counting down under the same lock gives exactly n failures even when requests
            // arrive at once.
            std::lock_guard lock(mutex);
            requests.push_back(rq);
            extra = delay;
            if (failLeft > 0) {
                --failLeft;
                reply = failure;
            }
        }
        if (!reply) {
            LoopbackHttpServer::Handler handler;
            std::function<std::optional<LoopbackReply>(const LoopbackRequest&)> rest;
            {
                // Handlers are copied out and called after the lock is gone, so one can call back
                // into the server (Requests, Route) without a deadlock, and a slow one does not
                // hold up other requests.
                std::lock_guard lock(mutex);
                auto it = routes.find(rq.path);
                if (it != routes.end()) handler = it->second;
                rest = fallback;
            }
            if (handler) reply = handler(rq);
            if (!reply && rest) reply = rest(rq);
            if (!reply) reply = FromFolder(rq);
        }
        if (!reply) reply = StatusReply(404, "not found");
        // The two delays add up, for failures and 404s as well: a reply's 50 ms and a set 100 ms
        // make 150 ms.
        auto wait = reply->delay + extra;
        if (wait.count() > 0) std::this_thread::sleep_for(wait);

        res.status = reply->status;
        for (auto& [k, v] : reply->headers) {
            // Kept out of the header list because the content calls below set this header
            // themselves and it would be sent twice.
            if (SameName(k, "Content-Type")) reply->contentType = v;
            else res.headers.emplace(k, v);
        }
        if (reply->drop) {
            auto body = std::make_shared<std::string>(reply->body);
            // The full size is announced but the callback writes half and returns false: of 10
            // bytes the client gets 5 and then a closed connection. The body is shared with the
            // callback because httplib calls it after Serve has returned and reply is gone.
            res.set_content_provider(body->size(), reply->contentType,
                                     [body](size_t offset, size_t, httplib::DataSink& sink) {
                                         if (offset == 0 && body->size() > 1) sink.write(body->data(), body->size() / 2);
                                         return false;  // closes the connection mid-body
                                     });
        } else if (reply->status != 304 && reply->status != 204) {
            res.set_content(reply->body, reply->contentType.c_str());
        }
    }
};

LoopbackHttpServer::LoopbackHttpServer(LoopbackHttpOptions options) : impl_(std::make_unique<Impl>()) {
    auto h = [this](const httplib::Request& req, httplib::Response& res) { impl_->Serve(req, res); };
    impl_->server.Get(".*", h);
    impl_->server.Post(".*", h);
    impl_->server.Put(".*", h);
    impl_->server.Delete(".*", h);
    impl_->server.Options(".*", h);
    if (options.oneRequestPerConnection) impl_->server.set_keep_alive_max_count(1);
    // A stop waits for each kept-alive connection's idle time-out (cpp-httplib checks for a stop only
    // between requests): one second instead of five bounds it when a client left one open. Clients
    // that close theirs first (the demo's host does) let the stop return at once.
    else impl_->server.set_keep_alive_timeout(1);
    // Binding happens here, before the thread exists, so the port is known on return and a failure
    // throws to the caller.
    if (options.port == 0) impl_->port = impl_->server.bind_to_any_port("127.0.0.1");
    else if (impl_->server.bind_to_port("127.0.0.1", options.port)) impl_->port = options.port;
    if (impl_->port <= 0)
        throw std::runtime_error("cannot listen on 127.0.0.1:" + std::to_string(options.port));
    impl_->thread = std::thread([this] { impl_->server.listen_after_bind(); });
    // Waits up to about 5 seconds, 5000 steps of 1 ms, for the accept loop to run, then returns
    // either way.
    for (int i = 0; i < 5000 && !impl_->server.is_running(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

LoopbackHttpServer::~LoopbackHttpServer() {
    // stop makes listen_after_bind return, which the join waits for; the thread uses impl_, so it
    // must end before impl_ is freed.
    impl_->server.stop();
    if (impl_->thread.joinable()) impl_->thread.join();
}

int LoopbackHttpServer::port() const { return impl_->port; }

std::string LoopbackHttpServer::Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(impl_->port) + (path.empty() || path[0] != '/' ? "/" : "") + path;
}

void LoopbackHttpServer::ServeFolder(std::string dir) {
    std::lock_guard lock(impl_->mutex);
    impl_->folder = std::move(dir);
}

void LoopbackHttpServer::Route(const std::string& path, LoopbackReply reply) {
    Handle(path, [reply](const LoopbackRequest&) { return reply; });
}

void LoopbackHttpServer::Handle(const std::string& path, Handler handler) {
    std::lock_guard lock(impl_->mutex);
    impl_->routes[path] = std::move(handler);
}

void LoopbackHttpServer::Fallback(std::function<std::optional<LoopbackReply>(const LoopbackRequest&)> handler) {
    std::lock_guard lock(impl_->mutex);
    impl_->fallback = std::move(handler);
}

void LoopbackHttpServer::FailFirst(int n, LoopbackReply failure) {
    std::lock_guard lock(impl_->mutex);
    // A second call replaces what is left of the first count; the two do not add up.
    impl_->failLeft = n;
    impl_->failure = std::move(failure);
}

void LoopbackHttpServer::SetDelay(std::chrono::milliseconds delay) {
    std::lock_guard lock(impl_->mutex);
    impl_->delay = delay;
}

std::vector<LoopbackRequest> LoopbackHttpServer::Requests() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->requests;
}

std::size_t LoopbackHttpServer::RequestCount() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->requests.size();
}

std::optional<LoopbackRequest> LoopbackHttpServer::LastRequest() const {
    std::lock_guard lock(impl_->mutex);
    if (impl_->requests.empty()) return std::nullopt;
    return impl_->requests.back();
}

void LoopbackHttpServer::ClearRequests() {
    std::lock_guard lock(impl_->mutex);
    impl_->requests.clear();
}

}  // namespace kz9::engine
