#pragma once
// The allocation test binary replaces the global operator new: every C++ heap allocation made on
// the thread that armed the count is counted (other threads - sockets, telemetry - are not).
#include <cstdint>

namespace kz9::test {

// Allocations counted on this thread since it was armed.
class AllocationCount {
public:
    AllocationCount();
    ~AllocationCount();
    AllocationCount(const AllocationCount&) = delete;
    AllocationCount& operator=(const AllocationCount&) = delete;
    std::int64_t count() const;

private:
    std::int64_t start_;
};

}  // namespace kz9::test
