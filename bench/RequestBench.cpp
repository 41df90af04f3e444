// A 100 MiB body fetched over loopback and kept in memory through the request layer, beside raw
// libcurl doing the same work in the same process (a multi handle, the body appended to a vector
// reserved up front) and, for reference, raw libcurl discarding the body and the curl command's own
// transfer time (its time_total) writing to /dev/null. Best round of each; the rounds alternate.
// Also the peak memory the request layer adds above the body while it downloads.
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/web/WebRequest.h"

namespace {
constexpr std::size_t kBodySize = 100u << 20;

struct BigServer {
    httplib::Server server;
    std::thread thread;
    std::string body = std::string(kBodySize, 'x');
    int port = 0;
    BigServer() {
        server.Get("/big", [this](const httplib::Request&, httplib::Response& res) {
            res.set_content_provider(body.size(), "application/octet-stream",
                                     [this](std::size_t off, std::size_t len, httplib::DataSink& sink) {
                                         return sink.write(body.data() + off, std::min<std::size_t>(len, 1 << 20));
                                     });
        });
        port = server.bind_to_any_port("127.0.0.1");
        thread = std::thread([this] { server.listen_after_bind(); });
        while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~BigServer() {
        server.stop();
        thread.join();
    }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(port) + "/big"; }
};

using Clock = std::chrono::steady_clock;
double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// The request layer: a plain GET, pumped as the frame loop would with a short wait.
double Host(const std::string& url, std::string* error) {
    auto t0 = Clock::now();
    auto rq = kz9::engine::WebRequest::Get(url);
    rq->Send();
    while (!rq->IsDone()) kz9::engine::WebRequest::PumpAll(10);
    double s = Seconds(Clock::now() - t0);
    if (!rq->succeeded() || rq->downloadedBytes() != kBodySize) *error = "request failed: " + rq->error();
    rq->Dispose();
    return s;
}

size_t Keep(char* p, size_t size, size_t n, void* user) {
    auto* v = static_cast<std::vector<std::uint8_t>*>(user);
    v->insert(v->end(), p, p + size * n);
    return size * n;
}
size_t Discard(char*, size_t size, size_t n, void* user) {
    *static_cast<std::size_t*>(user) += size * n;
    return size * n;
}

// Raw libcurl on a multi handle with the request layer's buffer size; `keep` appends the body to a
// vector reserved for it (fresh memory, as the request layer's), otherwise counts and drops it.
double RawCurl(CURLM* multi, const std::string& url, bool keep, std::string* error) {
    auto t0 = Clock::now();
    std::vector<std::uint8_t> body;
    std::size_t count = 0;
    CURL* e = curl_easy_init();
    curl_easy_setopt(e, CURLOPT_URL, url.c_str());
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_BUFFERSIZE, 1024L * 1024);
    if (keep) {
        body.reserve(kBodySize);
        curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &Keep);
        curl_easy_setopt(e, CURLOPT_WRITEDATA, &body);
    } else {
        curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &Discard);
        curl_easy_setopt(e, CURLOPT_WRITEDATA, &count);
    }
    curl_multi_add_handle(multi, e);
    int running = 1;
    while (running) {
        curl_multi_poll(multi, nullptr, 0, 10, nullptr);
        curl_multi_perform(multi, &running);
    }
    int queued = 0;
    CURLcode result = CURLE_OK;
    while (CURLMsg* m = curl_multi_info_read(multi, &queued))
        if (m->msg == CURLMSG_DONE) result = m->data.result;
    curl_multi_remove_handle(multi, e);
    curl_easy_cleanup(e);
    double s = Seconds(Clock::now() - t0);
    if (result != CURLE_OK || (keep ? body.size() : count) != kBodySize) *error = "raw libcurl transfer failed";
    return s;
}

// The curl command's own figure for the transfer (no process start-up in it).
double CurlTimeTotal(const std::string& url, std::string* error) {
    const std::string cmd = "curl -s -o /dev/null -w '%{time_total}' " + url;
    FILE* p = ::popen(cmd.c_str(), "r");
    if (!p) {
        *error = "the curl command line could not start";
        return 0;
    }
    char buf[64] = {};
    std::size_t n = std::fread(buf, 1, sizeof buf - 1, p);
    if (::pclose(p) != 0 || n == 0) *error = "the curl command line failed";
    return std::strtod(buf, nullptr);
}

// Resident-set figures of this process in bytes: the peak since the last reset, and now.
std::size_t StatusKiB(const char* key) {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(key, 0) == 0) return std::strtoull(line.c_str() + std::strlen(key), nullptr, 10);
    return 0;
}
void ResetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

void BM_Request100MiB(benchmark::State& state) {
    static BigServer server;
    const std::string url = server.Url();
    CURLM* multi = curl_multi_init();
    double host = 1e9, kept = 1e9, dropped = 1e9, cli = 1e9, peakOver = 0;
    std::string error;
    for (auto _ : state) {
        ResetPeak();
        const std::size_t before = StatusKiB("VmRSS:");
        const double h = Host(url, &error);
        const std::size_t peak = StatusKiB("VmHWM:");
        const double k = RawCurl(multi, url, true, &error);
        const double d = RawCurl(multi, url, false, &error);
        const double c = CurlTimeTotal(url, &error);
        if (!error.empty()) {
            state.SkipWithError(error.c_str());
            break;
        }
        host = std::min(host, h);
        kept = std::min(kept, k);
        dropped = std::min(dropped, d);
        cli = std::min(cli, c);
        peakOver = std::max(peakOver, (static_cast<double>(peak) - static_cast<double>(before)) / 1024.0 - 100.0);
        state.SetIterationTime(h);
    }
    curl_multi_cleanup(multi);
    state.counters["host_ms"] = host * 1e3;
    state.counters["raw_kept_ms"] = kept * 1e3;
    state.counters["raw_discarded_ms"] = dropped * 1e3;
    state.counters["curl_time_total_ms"] = cli * 1e3;
    state.counters["ratio_vs_raw_kept"] = host / kept;
    state.counters["ratio_vs_curl_time_total"] = host / cli;
    state.counters["peak_above_body_MiB"] = peakOver;
}
BENCHMARK(BM_Request100MiB)->Name("Request100MiB/host_vs_raw_libcurl")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(7);
}  // namespace
