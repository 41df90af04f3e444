#pragma once
// Helpers of the telemetry tests: form decoding, a loopback HTTP server that can bind a chosen port
// (port 80 for the proxy of the name-resolution retry), a server that never answers, and waiting on
// the post worker while the frame loop runs.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <arpa/inet.h>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "engine/web/LoopbackHttpServer.h"

namespace kz9::test {

using Fields = std::vector<std::pair<std::string, std::string>>;

inline std::string PercentDecode(const std::string& s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '%' && i + 2 < s.size()) {
            out.push_back(static_cast<char>(std::stoi(s.substr(i + 1, 2), nullptr, 16)));
            i += 2;
        } else if (s[i] == '+') {
            out.push_back(' ');
        } else {
            out.push_back(s[i]);
        }
    }
    return out;
}

// "a=1&b=x%20y" (a leading "&" allowed) -> ordered, decoded pairs.
inline Fields DecodeForm(const std::string& body) {
    Fields out;
    std::size_t p = body.rfind('&', 0) == 0 ? 1 : 0;
    while (p <= body.size()) {
        auto amp = body.find('&', p);
        std::string part = body.substr(p, amp == std::string::npos ? std::string::npos : amp - p);
        auto eq = part.find('=');
        out.emplace_back(PercentDecode(part.substr(0, eq)),
                         eq == std::string::npos ? std::string() : PercentDecode(part.substr(eq + 1)));
        if (amp == std::string::npos) break;
        p = amp + 1;
    }
    return out;
}

inline std::string FieldOf(const Fields& f, const std::string& key) {
    for (auto& [k, v] : f)
        if (k == key) return v;
    return "<absent>";
}

// A loopback server on a chosen port (0 = any) that records every request's target, Host and body
// and answers `status`; ok() is false when the port could not be bound.
class CaptureServer {
public:
    struct Seen {
        std::string method, target, host, body;
    };
    explicit CaptureServer(int port = 0, int status = 200) {
        try {
            server_ = std::make_unique<engine::LoopbackHttpServer>(engine::LoopbackHttpOptions{.port = port});
        } catch (const std::runtime_error&) {
            return;
        }
        server_->Fallback([status](const engine::LoopbackRequest&) {
            return std::optional(engine::StatusReply(status, "ok"));
        });
    }
    bool ok() const { return server_ != nullptr; }
    int port() const { return server_ ? server_->port() : -1; }
    std::vector<Seen> Requests() const {
        std::vector<Seen> seen;
        if (server_)
            for (auto& r : server_->Requests()) seen.push_back({r.method, r.target, r.Header("Host"), r.body});
        return seen;
    }
    std::size_t Count() const { return server_ ? server_->RequestCount() : 0; }

private:
    std::unique_ptr<engine::LoopbackHttpServer> server_;
};

// A loopback port that accepts connections (the kernel completes them) and never answers.
class SilentServer {
public:
    SilentServer() {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && ::listen(fd_, 16) == 0 &&
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) == 0)
            port_ = ntohs(a.sin_port);
    }
    ~SilentServer() {
        if (fd_ >= 0) ::close(fd_);
    }
    int port() const { return port_; }
    std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

private:
    int fd_ = -1;
    int port_ = -1;
};

// Polls `done` (with a short pause) until it holds or `limit` passes; `between` runs on each round
// (a frame step, for instance).
inline bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(10),
                    const std::function<void()>& between = {}) {
    auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        if (between) between();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

}  // namespace kz9::test
