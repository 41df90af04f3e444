#pragma once
// Helpers of the telemetry tests: form decoding, a loopback HTTP server that can bind a chosen port
// (port 80 for the proxy of the name-resolution retry), a server that never answers, and waiting on
// the post worker while the frame loop runs.
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <arpa/inet.h>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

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

// A loopback server on a chosen port (0 = any) that records every request's target, Host and body.
class CaptureServer {
public:
    struct Seen {
        std::string method, target, host, body;
    };
    explicit CaptureServer(int port = 0, int status = 200) {
        auto record = [this, status](const httplib::Request& rq, httplib::Response& res) {
            {
                std::lock_guard lock(mutex_);
                seen_.push_back({rq.method, rq.target, rq.get_header_value("Host"), rq.body});
            }
            res.status = status;
            res.set_content("ok", "text/plain");
        };
        server_.Get(".*", record);
        server_.Post(".*", record);
        if (port == 0) {
            port_ = server_.bind_to_any_port("127.0.0.1");
        } else if (server_.bind_to_port("127.0.0.1", port)) {
            port_ = port;
        }
        if (port_ <= 0) return;
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        for (int i = 0; i < 5000 && !server_.is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~CaptureServer() {
        server_.stop();
        if (thread_.joinable()) thread_.join();
    }
    bool ok() const { return port_ > 0; }
    int port() const { return port_; }
    std::vector<Seen> Requests() const {
        std::lock_guard lock(mutex_);
        return seen_;
    }
    std::size_t Count() const {
        std::lock_guard lock(mutex_);
        return seen_.size();
    }

private:
    httplib::Server server_;
    std::thread thread_;
    int port_ = -1;
    mutable std::mutex mutex_;
    std::vector<Seen> seen_;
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
