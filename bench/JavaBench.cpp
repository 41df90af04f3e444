// A static Java call with one string argument and a string result, through the bridge (by method
// name, UTF-16 strings, a local frame, exception check) beside the same call made with raw JNI
// (method id looked up once, modified UTF-8 strings) in the same run. Counters: both costs per call
// and their ratio (ours / raw).
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "engine/java/JavaObject.h"
#include "engine/java/JavaVm.h"

namespace {
using Clock = std::chrono::steady_clock;
using namespace kz9::engine::java;

void BM_JavaStaticStringCall(benchmark::State& state) {
    JavaVm::Enable(KZ9_JAVA_JAR);
    JNIEnv* env = nullptr;
    JavaClass strings;
    try {
        env = JavaVm::Env();
        strings = JavaClass::Find("java.lang.String");
    } catch (const JavaError& e) {
        state.SkipWithError(e.what());
        return;
    }
    const std::string arg = "player-42";
    jclass cls = strings.get();
    jmethodID valueOf = env->GetStaticMethodID(cls, "valueOf", "(Ljava/lang/Object;)Ljava/lang/String;");
    auto ours = [&] {
        std::string r = strings.CallStatic<std::string>("valueOf", arg);
        benchmark::DoNotOptimize(r);
    };
    auto raw = [&] {
        jstring a = env->NewStringUTF(arg.c_str());
        auto res = static_cast<jstring>(env->CallStaticObjectMethod(cls, valueOf, a));
        if (env->ExceptionCheck()) env->ExceptionClear();
        const char* chars = env->GetStringUTFChars(res, nullptr);
        std::string r(chars);
        env->ReleaseStringUTFChars(res, chars);
        env->DeleteLocalRef(res);
        env->DeleteLocalRef(a);
        benchmark::DoNotOptimize(r);
    };
    for (int i = 0; i < 20000; ++i) ours(), raw();  // warm both, and the JIT
    double oursNs = 0, rawNs = 0;
    for (auto _ : state) {
        // Alternating batches, so that both see the same machine.
        constexpr int kBatch = 200;
        auto t0 = Clock::now();
        for (int i = 0; i < kBatch; ++i) ours();
        auto t1 = Clock::now();
        for (int i = 0; i < kBatch; ++i) raw();
        auto t2 = Clock::now();
        oursNs += std::chrono::duration<double, std::nano>(t1 - t0).count() / kBatch;
        rawNs += std::chrono::duration<double, std::nano>(t2 - t1).count() / kBatch;
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["ours_ns"] = oursNs / n;
    state.counters["raw_ns"] = rawNs / n;
    state.counters["ratio"] = oursNs / rawNs;
}
BENCHMARK(BM_JavaStaticStringCall);

}  // namespace
