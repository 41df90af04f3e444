#pragma once
// Wall-clock seconds of telemetry records and events; tests replace Now to step through time.
#include <chrono>
#include <functional>

namespace kz9 {

struct TelemetryClock {
    // Whole seconds since 1970-01-01 00:00 UTC (fraction dropped).
    static long long UnixSeconds() {
        if (Now) return Now();
        return std::chrono::duration_cast<std::chrono::seconds>(
                   std::chrono::system_clock::now().time_since_epoch())
            .count();
    }
    static inline std::function<long long()> Now;
};

}  // namespace kz9
