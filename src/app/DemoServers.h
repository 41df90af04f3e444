#pragma once
// The loopback peers of `kz9 demo`: a content server with a main and a backup host, a telemetry sink
// that keeps every form post, and (from src/net) the game server. Each runs on its own thread.
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/web/LoopbackHttpServer.h"

namespace kz9::app {

// One answered GET of the content server (or of nginx, read back from its access log).
struct ContentHit {
    std::string host;   // "cdnres.localhost" or "cdnres-bak.localhost"
    std::string path;   // without the query
    int status = 0;
    std::size_t bytes = 0;
};

// The main and the backup host are names of the same loopback address (every *.localhost name is
// loopback), told apart by the Host header the way a CDN edge tells its sites apart. `mainDown`
// makes the main host answer 503 to everything, as a CDN does when its origin is gone.
class DemoContentServer {
public:
    DemoContentServer(std::filesystem::path root, bool mainDown);
    ~DemoContentServer();
    int port() const;
    std::vector<ContentHit> Hits() const;

private:
    std::filesystem::path root_;
    bool mainDown_;
    std::unique_ptr<engine::LoopbackHttpServer> server_;
    mutable std::mutex mutex_;
    std::vector<ContentHit> hits_;
};

// The same content tree served by a real nginx (nginx-light), for the run that proves the host works
// against a production web server. Throws std::runtime_error when nginx is missing or fails to start.
class NginxContentServer {
public:
    NginxContentServer(const std::filesystem::path& root, const std::filesystem::path& workDir);
    ~NginxContentServer();
    int port() const { return port_; }
    std::vector<ContentHit> Hits() const;  // parsed from the access log

private:
    std::filesystem::path prefix_;
    int port_ = 0;
    int pid_ = -1;
};

struct TelemetryPost {
    std::string path;
    std::vector<std::pair<std::string, std::string>> fields;  // decoded, in body order
    std::string Field(const std::string& name) const;
};

// Answers every POST with 200 and keeps it.
class TelemetrySink {
public:
    TelemetrySink();
    ~TelemetrySink();
    int port() const;
    std::vector<TelemetryPost> Posts() const;

private:
    std::unique_ptr<engine::LoopbackHttpServer> server_;
    mutable std::mutex mutex_;
    std::vector<TelemetryPost> posts_;
};

}  // namespace kz9::app
