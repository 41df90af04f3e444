/*
 * Runs local HTTP peers and records what they were asked. DemoContentServer and TelemetrySink
 * answer in a handler on an in-process loopback server and append to a list; a mutex guards it
 * because the handler runs on the server's thread, and Hits and Posts return copies.
 * NginxContentServer instead writes a configuration, forks an nginx process and reads its hits
 * back from the access log. Its constructor returns only once the port accepts connections.
 */
#include "app/DemoServers.h"

#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace kz9::app {
namespace fs = std::filesystem;

namespace {

// The file under `root` that a request path names, or empty when it names none or climbs out.
fs::path Resolve(const fs::path& root, const std::string& urlPath) {
    // Normalising comes before the test, so a climb hidden in the middle moves to the front:
    // "/a/../../x" becomes "../x" and is refused, while "/a/../b" is simply "b". "/" leaves an
    // empty path.
    fs::path rel = fs::path(urlPath).relative_path().lexically_normal();
    if (rel.empty() || *rel.begin() == "..") return {};
    fs::path file = root / rel;
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) return {};
    return file;
}

std::string ReadAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Turns + into a space and %XX into one byte: "a%20b+c" becomes "a b c". A % without two hex
// digits after it, as in "5%" or "%4", stays as it is.
std::string FormDecode(std::string_view s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '+') {
            out += ' ';
        } else if (s[i] == '%' && i + 2 < s.size() && HexValue(s[i + 1]) >= 0 && HexValue(s[i + 2]) >= 0) {
            out += static_cast<char>(HexValue(s[i + 1]) * 16 + HexValue(s[i + 2]));
            i += 2;
        } else {
            out += s[i];
        }
    }
    return out;
}

// Splits at & and = before decoding, so an escaped %26 or %3D stays inside its value.
// "a=1&b&c=x=y" gives a with "1", b with "" and c with "x=y". Repeated names are kept.
std::vector<std::pair<std::string, std::string>> ParseForm(std::string_view body) {
    std::vector<std::pair<std::string, std::string>> fields;
    while (!body.empty()) {
        auto amp = body.find('&');
        std::string_view part = body.substr(0, amp);
        auto eq = part.find('=');
        if (eq == std::string_view::npos)
            fields.emplace_back(FormDecode(part), "");
        else
            fields.emplace_back(FormDecode(part.substr(0, eq)), FormDecode(part.substr(eq + 1)));
        if (amp == std::string_view::npos) break;
        body.remove_prefix(amp + 1);
    }
    return fields;
}

bool Accepts(int port) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    ::close(fd);
    return ok;
}

}  // namespace

std::string TelemetryPost::Field(const std::string& name) const {
    // The first match wins, and a missing field looks the same as an empty one.
    for (const auto& [k, v] : fields)
        if (k == name) return v;
    return {};
}

// ---- embedded content server ----

DemoContentServer::DemoContentServer(fs::path root, bool mainDown)
    : root_(std::move(root)), mainDown_(mainDown),
      server_(std::make_unique<engine::LoopbackHttpServer>(engine::LoopbackHttpOptions{.oneRequestPerConnection = false})) {
    server_->Fallback([this](const engine::LoopbackRequest& req) -> std::optional<engine::LoopbackReply> {
        if (req.method != "GET") return engine::StatusReply(405);
        ContentHit hit{req.HostName(), req.path, 0, 0};
        fs::path file = Resolve(root_, req.path);
        engine::LoopbackReply reply;
        reply.contentType = "application/octet-stream";
        // The host test comes first, so while the main host is down a missing file there also
        // answers 503, not 404. Every host name but the backup's counts as the main one.
        if (mainDown_ && hit.host != "cdnres-bak.localhost") {
            reply.status = 503;
        } else if (file.empty()) {
            reply.status = 404;
        } else {
            reply.body = ReadAll(file);
            hit.bytes = reply.body.size();
        }
        hit.status = reply.status;
        // Locked only for the append, after the file has been read. A 404 or 503 leaves a hit with
        // 0 bytes; a refused method has returned earlier and leaves none.
        std::lock_guard lock(mutex_);
        hits_.push_back(std::move(hit));
        return reply;
    });
}

DemoContentServer::~DemoContentServer() = default;

int DemoContentServer::port() const { return server_->port(); }

std::vector<ContentHit> DemoContentServer::Hits() const {
    std::lock_guard lock(mutex_);
    return hits_;
}

// ---- nginx ----

NginxContentServer::NginxContentServer(const fs::path& root, const fs::path& workDir)
    : prefix_(fs::absolute(workDir / "nginx")) {
    const char* binary = fs::exists("/usr/sbin/nginx") ? "/usr/sbin/nginx" : "nginx";
    fs::create_directories(prefix_ / "logs");
    // A log left by an earlier run in the same folder would add its lines to Hits.
    fs::remove(prefix_ / "logs" / "access.log");
    port_ = engine::FreeLoopbackPort();
    std::ofstream conf(prefix_ / "nginx.conf");
    // As root the workers would otherwise drop to "nobody", who may not read a kept folder.
    if (::geteuid() == 0) conf << "user root;\n";
    conf << "worker_processes 1;\n"
         << "pid " << (prefix_ / "nginx.pid").string() << ";\n"
         << "error_log " << (prefix_ / "logs" / "error.log").string() << ";\n"
         << "events { worker_connections 64; }\n"
         << "http {\n"
         << "  log_format hits '$host $uri $status $body_bytes_sent';\n"
         << "  access_log " << (prefix_ / "logs" / "access.log").string() << " hits;\n"
         // Every temporary folder inside the prefix: the compiled-in ones are root's.
         << "  client_body_temp_path " << (prefix_ / "tmp" / "body").string() << ";\n"
         << "  proxy_temp_path " << (prefix_ / "tmp" / "proxy").string() << ";\n"
         << "  fastcgi_temp_path " << (prefix_ / "tmp" / "fastcgi").string() << ";\n"
         << "  uwsgi_temp_path " << (prefix_ / "tmp" / "uwsgi").string() << ";\n"
         << "  scgi_temp_path " << (prefix_ / "tmp" / "scgi").string() << ";\n"
         << "  default_type application/octet-stream;\n"
         << "  server {\n"
         << "    listen 127.0.0.1:" << port_ << ";\n"
         << "    server_name cdnres.localhost cdnres-bak.localhost;\n"
         << "    root " << fs::absolute(root).string() << ";\n"
         << "    etag on;\n"
         << "  }\n"
         << "}\n";
    conf.close();
    // nginx creates the folders named in the temp paths itself, but not their parent.
    fs::create_directories(prefix_ / "tmp");
    pid_t pid = ::fork();
    if (pid < 0) throw std::runtime_error("cannot start nginx: fork failed");
    // "daemon off" keeps nginx in the foreground, so the pid from fork is the master process that
    // waitpid and SIGTERM later reach. If exec fails, _exit ends the child with 127 without
    // running the exit handlers or flushing the stdio buffers it copied from the parent.
    if (pid == 0) {
        std::string p = prefix_.string(), c = (prefix_ / "nginx.conf").string(),
                    e = (prefix_ / "logs" / "error.log").string();
        ::execlp(binary, binary, "-p", p.c_str(), "-c", c.c_str(), "-e", e.c_str(), "-g", "daemon off;",
                 static_cast<char*>(nullptr));
        ::_exit(127);
    }
    pid_ = pid;
    // Up to 500 tries 10 ms apart, so about five seconds. A child that has already ended, such as
    // one with status 127, is noticed within a turn instead of after the full wait.
    for (int i = 0; i < 500 && !Accepts(port_); ++i) {
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            throw std::runtime_error("nginx did not start; see " + (prefix_ / "logs" / "error.log").string());
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (!Accepts(port_)) throw std::runtime_error("nginx did not open port " + std::to_string(port_));
}

NginxContentServer::~NginxContentServer() {
    // The test matters because kill with -1 would signal every process the user may reach.
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        // Waiting reaps the child, so no zombie is left and nginx has ended once the object is
        // gone.
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }
}

std::vector<ContentHit> NginxContentServer::Hits() const {
    std::vector<ContentHit> hits;
    std::ifstream in(prefix_ / "logs" / "access.log");
    // The field order must match log_format in the constructor: "cdnres.localhost /a.bin 200 512"
    // fills one hit. The last number is the body size nginx sent, so a 404 carries the size of its
    // error page, not 0.
    ContentHit h;
    while (in >> h.host >> h.path >> h.status >> h.bytes) hits.push_back(h);
    return hits;
}

// ---- telemetry sink ----

TelemetrySink::TelemetrySink()
    : server_(std::make_unique<engine::LoopbackHttpServer>(engine::LoopbackHttpOptions{.oneRequestPerConnection = false})) {
    server_->Fallback([this](const engine::LoopbackRequest& req) -> std::optional<engine::LoopbackReply> {
        // Other methods are answered with 405 and not kept.
        if (req.method != "POST") return engine::StatusReply(405);
        {
            std::lock_guard lock(mutex_);
            posts_.push_back({req.path, ParseForm(req.body)});
        }
        engine::LoopbackReply reply = engine::StatusReply(200, "{\"code\":0}");
        reply.contentType = "application/json";
        return reply;
    });
}

TelemetrySink::~TelemetrySink() = default;

int TelemetrySink::port() const { return server_->port(); }

std::vector<TelemetryPost> TelemetrySink::Posts() const {
    std::lock_guard lock(mutex_);
    return posts_;
}

}  // namespace kz9::app
