/*
 * Replaces the global new and delete operators with versions over malloc and free that also keep a
 * per-thread tally. An AllocationCount arms the tally for its lifetime and remembers where it
 * stood, so count() yields the difference. Create, read and destroy it on one thread, because the
 * state is thread_local.
 */
#include "CountingAllocator.h"

#include <cstdlib>
#include <new>

namespace {
thread_local std::int64_t t_count = 0;
// A depth, not a flag: when nested counters overlap, ending the inner one keeps the outer one
// counting.
thread_local int t_armed = 0;

void* Allocate(std::size_t n) {
    if (t_armed) ++t_count;
    // malloc(0) may return null, which would be mistaken for exhaustion.
    if (n == 0) n = 1;
    void* p = std::malloc(n);
    if (!p) throw std::bad_alloc();
    return p;
}

void* AllocateAligned(std::size_t n, std::align_val_t a) {
    if (t_armed) ++t_count;
    const auto align = static_cast<std::size_t>(a);
    // aligned_alloc wants a size that is a multiple of the alignment: 20 bytes at 16 become 35 /
    // 16 * 16 = 32.
    void* p = std::aligned_alloc(align, (n + align - 1) / align * align);
    if (!p) throw std::bad_alloc();
    return p;
}
}  // namespace

void* operator new(std::size_t n) { return Allocate(n); }
void* operator new[](std::size_t n) { return Allocate(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    // An exception leaving a noexcept function would terminate the program, so failure becomes
    // null here.
    try {
        return Allocate(n);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {
    try {
        return Allocate(n);
    } catch (...) {
        return nullptr;
    }
}
void* operator new(std::size_t n, std::align_val_t a) { return AllocateAligned(n, a); }
void* operator new[](std::size_t n, std::align_val_t a) { return AllocateAligned(n, a); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }

namespace kz9::test {

AllocationCount::AllocationCount() : start_(t_count) { ++t_armed; }
AllocationCount::~AllocationCount() { --t_armed; }
std::int64_t AllocationCount::count() const { return t_count - start_; }

}  // namespace kz9::test
