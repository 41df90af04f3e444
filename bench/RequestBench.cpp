// A 100 MiB body fetched over loopback through the request layer, beside the curl command line
// fetching the same URL to /dev/null in the same run. Reports both rates and their ratio.
#include <benchmark/benchmark.h>
#include <httplib.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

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

double Seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

void BM_Request100MiBVsCurl(benchmark::State& state) {
    static BigServer server;
    const std::string url = server.Url();
    const std::string curlCmd = "curl -s -o /dev/null " + url;
    double ours = 0, theirs = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        auto rq = kz9::engine::WebRequest::Get(url);
        rq->Send();
        while (!rq->IsDone()) kz9::engine::WebRequest::PumpAll(10);
        auto t1 = std::chrono::steady_clock::now();
        if (!rq->succeeded() || rq->downloadedBytes() != kBodySize) {
            state.SkipWithError(("request failed: " + rq->error()).c_str());
            return;
        }
        rq->Dispose();
        auto t2 = std::chrono::steady_clock::now();
        if (std::system(curlCmd.c_str()) != 0) {
            state.SkipWithError("the curl command line failed");
            return;
        }
        auto t3 = std::chrono::steady_clock::now();
        ours += Seconds(t1 - t0);
        theirs += Seconds(t3 - t2);
        state.SetIterationTime(Seconds(t1 - t0));
    }
    const double mib = static_cast<double>(kBodySize) / (1 << 20) * static_cast<double>(state.iterations());
    state.counters["kz9_MiB/s"] = mib / ours;
    state.counters["curl_cli_MiB/s"] = mib / theirs;
    state.counters["time_ratio_kz9/curl"] = ours / theirs;
}
BENCHMARK(BM_Request100MiBVsCurl)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
}  // namespace
