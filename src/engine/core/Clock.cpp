/*
 * Reads the monotonic clock, so changes to the system time cannot move it.
 */
#include "engine/core/Clock.h"

#include <chrono>

namespace kz9::engine {

double SteadyClock::NowSeconds() const {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace kz9::engine
