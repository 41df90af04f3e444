// kz9 serve <dir>: a static content server for development and the demo. Answers carry a strong
// entity tag; a matching If-None-Match gets 304 without a body. Stops on SIGINT or SIGTERM.
// It also takes telemetry posts (POST /api/...), so that a settings file with
// "telemetry.host = 127.0.0.1:<port>" has a loopback sink: each record is printed as one line.
#include <CLI/CLI.hpp>
#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "app/Command.h"
#include "engine/assets/Crc32.h"

namespace kz9::app {
namespace {
namespace fs = std::filesystem;

struct ServeArgs {
    std::string dir;
    std::string host = "127.0.0.1";
    int port = 8080;
};

std::string ContentType(const fs::path& p) {
    static const std::map<std::string, std::string> types = {
        {".txt", "text/plain; charset=utf-8"}, {".html", "text/html; charset=utf-8"},
        {".json", "application/json"},         {".png", "image/png"},
        {".jpg", "image/jpeg"},                {".jpeg", "image/jpeg"},
        {".zip", "application/zip"},
    };
    auto it = types.find(p.extension().string());
    return it == types.end() ? "application/octet-stream" : it->second;
}

// Entity tags by file, recomputed when the size or modification time changes.
class TagCache {
public:
    std::string Tag(const fs::path& file, std::uintmax_t size, fs::file_time_type mtime) {
        {
            std::lock_guard lock(mutex_);
            auto it = tags_.find(file.string());
            if (it != tags_.end() && it->second.size == size && it->second.mtime == mtime) return it->second.tag;
        }
        std::ifstream in(file, std::ios::binary);
        std::uint32_t crc = 0;
        std::vector<std::uint8_t> buf(1 << 20);
        while (in) {
            in.read(reinterpret_cast<char*>(buf.data()), static_cast<std::streamsize>(buf.size()));
            crc = engine::Crc32Update(crc, {buf.data(), static_cast<std::size_t>(in.gcount())});
        }
        char tag[48];
        std::snprintf(tag, sizeof tag, "\"%s-%jx\"", engine::Crc32Text(crc).c_str(), size);
        std::lock_guard lock(mutex_);
        tags_[file.string()] = {size, mtime, tag};
        return tag;
    }

private:
    struct Entry {
        std::uintmax_t size;
        fs::file_time_type mtime;
        std::string tag;
    };
    std::mutex mutex_;
    std::map<std::string, Entry> tags_;
};

bool TagMatches(const std::string& ifNoneMatch, const std::string& tag) {
    if (ifNoneMatch.find('*') != std::string::npos) return true;
    // A list of tags, weak or strong: compare without the W/ prefix.
    std::size_t pos = 0;
    while (pos < ifNoneMatch.size()) {
        auto comma = ifNoneMatch.find(',', pos);
        std::string t = ifNoneMatch.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos);
        t.erase(0, t.find_first_not_of(" \t"));
        t.erase(t.find_last_not_of(" \t") + 1);
        if (t.starts_with("W/")) t.erase(0, 2);
        if (t == tag) return true;
        if (comma == std::string::npos) break;
        pos = comma + 1;
    }
    return false;
}

void Serve(const ServeArgs& a) {
    const fs::path root = fs::canonical(a.dir);
    auto tags = std::make_shared<TagCache>();
    httplib::Server server;

    auto handler = [root, tags](const httplib::Request& req, httplib::Response& res) {
        // Only files inside the root: resolve links and refuse anything that leaves it.
        std::error_code ec;
        fs::path rel = fs::path(req.path).relative_path().lexically_normal();
        fs::path file = fs::weakly_canonical(root / rel, ec);
        auto [r, f] = std::mismatch(root.begin(), root.end(), file.begin(), file.end());
        if (ec || r != root.end() || rel.empty() || !fs::is_regular_file(file, ec)) {
            res.status = 404;
            res.set_content("not found\n", "text/plain");
            return;
        }
        auto size = fs::file_size(file, ec);
        auto mtime = fs::last_write_time(file, ec);
        std::string tag = tags->Tag(file, size, mtime);
        res.set_header("ETag", tag);
        res.set_header("Cache-Control", "no-cache");
        if (req.has_header("If-None-Match") && TagMatches(req.get_header_value("If-None-Match"), tag)) {
            res.status = 304;
            return;
        }
        auto in = std::make_shared<std::ifstream>(file, std::ios::binary);
        res.set_content_provider(static_cast<std::size_t>(size), ContentType(file),
                                 [in](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                                     char buf[1 << 16];
                                     in->seekg(static_cast<std::streamoff>(offset));
                                     in->read(buf, static_cast<std::streamsize>(std::min(length, sizeof buf)));
                                     auto got = in->gcount();
                                     return got > 0 && sink.write(buf, static_cast<std::size_t>(got));
                                 });
    };
    server.Get(".*", handler);
    server.Post("/api/.*", [](const httplib::Request& req, httplib::Response& res) {
        std::string code = req.get_param_value("code");
        std::string msg = req.get_param_value("code_msg");
        // Records carry "<role>:::<role id>:::<text>"; the text is what matters here.
        if (auto cut = msg.find(":::", msg.find(":::") + 3); msg.find(":::") != std::string::npos && cut != std::string::npos)
            msg = msg.substr(cut + 3);
        for (char& c : msg)
            if (c == '\n' || c == '\r') c = ' ';
        if (msg.size() > 160) msg = msg.substr(0, 157) + "...";
        std::printf("telemetry %s %s%s%s\n", req.path.c_str(), code.c_str(), code.empty() ? "" : " ", msg.c_str());
        std::fflush(stdout);
        res.set_content("ok", "text/plain");
    });

    int port = a.port;
    if (port == 0) port = server.bind_to_any_port(a.host);
    else if (!server.bind_to_port(a.host, port)) port = -1;
    if (port <= 0) throw std::runtime_error("cannot listen on " + a.host + ":" + std::to_string(a.port));

    // A reader of the printed lines that goes away must not take the server with it.
    std::signal(SIGPIPE, SIG_IGN);
    // Signals are taken by one thread with sigwait, which may stop the server safely.
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    std::atomic<bool> signalled{false};
    std::thread stopper([&server, &signalled, set] {
        int sig = 0;
        sigwait(&set, &sig);
        signalled = true;
        server.stop();
    });
    std::printf("serving %s on http://%s:%d/\n", root.string().c_str(), a.host.c_str(), port);
    std::fflush(stdout);
    server.listen_after_bind();
    // listen ended by itself (not through a signal): wake the stopper so it can be joined.
    if (!signalled) pthread_kill(stopper.native_handle(), SIGTERM);
    stopper.join();
}

CommandRegistrar reg("serve", 43, [](CLI::App& root) {
    auto* cmd = root.add_subcommand("serve", "Serve a content folder over HTTP (entity tags, 304)");
    auto a = std::make_shared<ServeArgs>();
    cmd->add_option("dir", a->dir, "Folder to serve")->required()->check(CLI::ExistingDirectory);
    cmd->add_option("--host", a->host, "Address to listen on")->capture_default_str();
    cmd->add_option("--port", a->port, "Port (0 = any free port)")->capture_default_str()->check(CLI::Range(0, 65535));
    cmd->callback([a] {
        try {
            Serve(*a);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "kz9 serve: %s\n", e.what());
            SetExitCode(1);
        }
    });
});
}  // namespace
}  // namespace kz9::app
