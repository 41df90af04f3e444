#pragma once
// Memory for a large body that is written once, front to back, into fresh pages (a download, a local
// file read whole). Faulting such a buffer in 4 KiB pages costs about as much as the transfer
// itself; transparent huge pages make it a few dozen faults. Only the whole 2 MiB pages inside the
// buffer are asked for, and the advice is a hint: a kernel without huge pages ignores it.
#include <sys/mman.h>

#include <cstddef>
#include <cstdint>

namespace kz9::engine {

inline void PreferHugePages(void* p, std::size_t n) {
    constexpr std::uintptr_t kHuge = std::uintptr_t(2) << 20;
    if (!p || n < 4 * kHuge) return;
    const auto at = reinterpret_cast<std::uintptr_t>(p);
    const auto begin = (at + kHuge - 1) & ~(kHuge - 1);
    const auto end = (at + n) & ~(kHuge - 1);
    if (end > begin) ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

}  // namespace kz9::engine
