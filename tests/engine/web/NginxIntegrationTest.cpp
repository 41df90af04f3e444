// Serves a published content tree with a real nginx on loopback and fetches it through the request
// layer, including a conditional fetch answered with 304.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "engine/assets/ArchiveMask.h"
#include "engine/assets/ArchiveWriter.h"
#include "engine/assets/AssetArchive.h"
#include "engine/assets/Crc32.h"
#include "engine/web/WebRequest.h"
#include "support/HttpTestServer.h"
#include "support/TempDir.h"

// POSIX has the program declare this itself; posix_spawn passes it on so that nginx inherits the
// test's environment.
extern char** environ;

namespace kz9::engine {
namespace {
constexpr const char* kNginx = "/usr/sbin/nginx";

bool Accepts(int port) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    ::close(fd);
    return ok;
}

// nginx in the foreground, as the current user, everything under a temporary prefix.
class Nginx {
public:
    // Returns even if nginx never came up, so a caller has to check running() before fetching.
    Nginx(const test::TempDir& prefix, const std::filesystem::path& root) {
        port_ = test::FreeLoopbackPort();
        std::string p = prefix.str();
        // nginx creates its log file but not the directory, so writing a placeholder makes logs/
        // exist first.
        prefix.Write("logs/.keep", "");
        // With "daemon off" nginx stays our direct child, so pid_ is the process the destructor
        // signals and reaps. The temp paths move under the prefix because the built-in ones may
        // not be writable for an ordinary user.
        auto conf = prefix.Write("nginx.conf",
            "daemon off;\nworker_processes 1;\npid " + p + "/nginx.pid;\nerror_log " + p + "/logs/error.log;\n"
            "events { worker_connections 64; }\n"
            "http {\n  access_log off;\n  client_body_temp_path " + p + "/body;\n  proxy_temp_path " + p + "/proxy;\n"
            "  fastcgi_temp_path " + p + "/fastcgi;\n  uwsgi_temp_path " + p + "/uwsgi;\n  scgi_temp_path " + p + "/scgi;\n"
            "  server {\n    listen 127.0.0.1:" + std::to_string(port_) + ";\n    root " + root.string() + ";\n    etag on;\n  }\n}\n");
        std::string errorLog = p + "/logs/error.log";
        // -e names the log used before the configuration is read, so a configuration error also
        // lands in the file the test prints.
        const char* argv[] = {kNginx, "-p", p.c_str(), "-c", conf.c_str(), "-e", errorLog.c_str(), nullptr};
        // A failed spawn leaves pid_ unspecified; -1 keeps the wait loop and the destructor away
        // from it.
        if (posix_spawn(&pid_, kNginx, nullptr, nullptr, const_cast<char**>(argv), environ) != 0) pid_ = -1;
        // Up to 500 tries with 10 ms pauses, so roughly 5 s before giving up.
        for (int i = 0; i < 500 && pid_ > 0 && !Accepts(port_); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Waiting after SIGTERM reaps the child, so nginx is gone before its directories are removed.
    ~Nginx() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            int status = 0;
            ::waitpid(pid_, &status, 0);
        }
    }
    // The pid alone proves little: a child that exited over a bad configuration still has one
    // until it is reaped.
    bool running() const { return pid_ > 0 && Accepts(port_); }
    std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

private:
    pid_t pid_ = -1;
    int port_ = 0;
};

// The 15 s limit is longer than the request's own 10 s timeout, so a stalled transfer ends as a
// failed request and is not handed back unfinished.
std::shared_ptr<WebRequest> Fetch(const std::string& url, const std::string& ifNoneMatch = {}) {
    auto rq = WebRequest::Get(url);
    rq->set_timeout(10);
    if (!ifNoneMatch.empty()) rq->SetRequestHeader("If-None-Match", ifNoneMatch);
    rq->Send();
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (!rq->IsDone() && std::chrono::steady_clock::now() < until) WebRequest::PumpAll(5);
    return rq;
}

TEST(NginxIntegration, ServesAContentTreeWithEntityTags) {
    if (!std::filesystem::exists(kNginx)) GTEST_SKIP() << "nginx is not installed";
    test::TempDir content, prefix;
    ArchiveWriter scripts;
    scripts.Add("First.FirstLua.lua", {'x', '=', '1'});
    auto masked = MaskArchive(scripts.ToBytes());
    // The checksum covers the masked bytes, which are what nginx serves, so the download is
    // checked before it is unmasked.
    std::string crc = Crc32Text(masked);
    content.Write("cdnres/1.0.2/lua_first.ab", masked);
    content.Write("cdnres/version.txt", "firstVersion=" + crc + "\nversion=1.0.2\n");

    // Declared after both directories and therefore destroyed before them.
    Nginx nginx(prefix, content.path());
    ASSERT_TRUE(nginx.running()) << test::ReadFile(prefix / "logs/error.log");

    auto version = Fetch(nginx.Url("/cdnres/version.txt"));
    ASSERT_TRUE(version->succeeded()) << version->error();
    EXPECT_NE(version->text().find("firstVersion=" + crc), std::string::npos);
    auto tag = version->GetResponseHeader("ETag");
    ASSERT_TRUE(tag);

    auto again = Fetch(nginx.Url("/cdnres/version.txt"), *tag);
    EXPECT_EQ(again->responseCode(), 304);
    EXPECT_TRUE(again->data().empty());

    auto archive = Fetch(nginx.Url("/cdnres/1.0.2/lua_first.ab"));
    ASSERT_TRUE(archive->succeeded()) << archive->error();
    auto body = archive->TakeData();
    EXPECT_EQ(Crc32Text(body), crc);
    // Applying the mask a second time restores the plain archive in place, so this has to follow
    // the checksum.
    MaskData(body);
    auto opened = AssetArchive::OpenUnmasked(std::move(body));
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->LoadText("First.FirstLua")->text(), "x=1");

    auto missing = Fetch(nginx.Url("/cdnres/none.txt"));
    EXPECT_EQ(missing->failure(), RequestFailure::Http);
    EXPECT_EQ(missing->responseCode(), 404);
}

}  // namespace
}  // namespace kz9::engine
