// One SDK call with a 10-field record through the desktop simulator and back: the record to JSON,
// the simulator's parse, its answer through the message queue to the holder object (a frame), the
// answer's parse, the lookup by id and the callback. Beside it, in the same run, Boost.JSON's own
// serialise and parse of the same record's object. Counters: both costs per call and their ratio.
#include <benchmark/benchmark.h>

#include <boost/json.hpp>

#include <chrono>
#include <memory>

#include "engine/core/Clock.h"
#include "engine/core/Player.h"
#include "engine/core/StaticState.h"
#include "sdk/QvRecordImpl.h"
#include "sdk/QvSDK.h"

namespace kz9 {

// A payment-sized record: ten fields of the kinds records use.
class BenchOrder : public QvParam {
public:
    KZ9_QV_RECORD(BenchOrder);
    QvText productId, productName, productDesc, price, coinName, roleId, roleName, serverId;
    std::int32_t productCount = 0;
    std::int32_t rate = 0;
};
KZ9_QV_FIELDS(BenchOrder, QvParam, productId, productName, productDesc, price, coinName, roleId, roleName, serverId,
              productCount, rate)
KZ9_QV_RECORD_IMPL(BenchOrder)

namespace {
using Clock = std::chrono::steady_clock;
namespace json = boost::json;

std::shared_ptr<BenchOrder> MakeOrder() {
    auto o = std::make_shared<BenchOrder>();
    o->productId.emplace("com.kz9.gems.60");
    o->productName.emplace("60 Gems");
    o->productDesc.emplace("A small pouch of gems");
    o->price.emplace("6.00");
    o->coinName.emplace("gem");
    o->roleId.emplace("100042");
    o->roleName.emplace("Hero");
    o->serverId.emplace("7");
    o->productCount = 1;
    o->rate = 10;
    return o;
}

void BM_SdkInvokeRoundTrip(benchmark::State& state) {
    engine::StaticState::ResetAll();
    QvSDKClient::Choice = QvSDKClient::Kind::Simulator;
    auto clock = std::make_shared<engine::ManualClock>();
    engine::Player player(clock);
    player.set_fixedFrameTime(1.0 / 60);

    int answers = 0;
    const QvBack back = [&](int code, QvText, QvText) { answers += code == 1; };
    auto ours = [&] {
        QvSDK::invoke(std::string("release"), MakeOrder(), back);
        player.Step();  // the answer arrives as a message in this frame
    };
    const auto order = MakeOrder();
    json::object same;
    same["productId"] = *order->productId;
    same["productName"] = *order->productName;
    same["productDesc"] = *order->productDesc;
    same["price"] = *order->price;
    same["coinName"] = *order->coinName;
    same["roleId"] = *order->roleId;
    same["roleName"] = *order->roleName;
    same["serverId"] = *order->serverId;
    same["productCount"] = order->productCount;
    same["rate"] = order->rate;
    auto baseline = [&] {
        std::string text = json::serialize(same);
        json::value v = json::parse(text);
        benchmark::DoNotOptimize(v);
    };
    player.Step();  // the first invoke sets up the holder; its frame starts the queue
    for (int i = 0; i < 2000; ++i) ours(), baseline();
    double oursNs = 0, baseNs = 0;
    for (auto _ : state) {
        constexpr int kBatch = 100;
        auto t0 = Clock::now();
        for (int i = 0; i < kBatch; ++i) ours();
        auto t1 = Clock::now();
        for (int i = 0; i < kBatch; ++i) baseline();
        auto t2 = Clock::now();
        oursNs += std::chrono::duration<double, std::nano>(t1 - t0).count() / kBatch;
        baseNs += std::chrono::duration<double, std::nano>(t2 - t1).count() / kBatch;
    }
    if (answers == 0) state.SkipWithError("no answer reached the callback");
    const double n = static_cast<double>(state.iterations());
    state.counters["ours_ns"] = oursNs / n;
    state.counters["boost_json_ns"] = baseNs / n;
    state.counters["ratio"] = oursNs / baseNs;
    QvSDK::ResetStatics();
    QvSDKClient::Choice = QvSDKClient::Kind::Auto;
}
BENCHMARK(BM_SdkInvokeRoundTrip);

// The mapping alone: the same record to JSON text and a new one filled from it, beside Boost.JSON's
// serialise and parse of the same object.
void BM_SdkRecordToJsonAndBack(benchmark::State& state) {
    const auto order = MakeOrder();
    json::object same = JsonImpl::QvEntityToJSONObject(order.get(), false, nullptr);
    double oursNs = 0, baseNs = 0;
    for (auto _ : state) {
        constexpr int kBatch = 500;
        auto t0 = Clock::now();
        for (int i = 0; i < kBatch; ++i) {
            BenchOrder back(order->toJson());
            benchmark::DoNotOptimize(back);
        }
        auto t1 = Clock::now();
        for (int i = 0; i < kBatch; ++i) {
            json::value v = json::parse(json::serialize(same));
            benchmark::DoNotOptimize(v);
        }
        auto t2 = Clock::now();
        oursNs += std::chrono::duration<double, std::nano>(t1 - t0).count() / kBatch;
        baseNs += std::chrono::duration<double, std::nano>(t2 - t1).count() / kBatch;
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["ours_ns"] = oursNs / n;
    state.counters["boost_json_ns"] = baseNs / n;
    state.counters["ratio"] = oursNs / baseNs;
}
BENCHMARK(BM_SdkRecordToJsonAndBack);

}  // namespace
}  // namespace kz9
