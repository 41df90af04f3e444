#pragma once
// The weather's loops over its receivers (point lights, water lights): one operation on every entry
// in order, with one property set shared by all of them. Entries destroyed since the list was made
// are skipped; the loop allocates nothing.
#include <memory>
#include <utility>
#include <vector>

#include "engine/core/Object.h"

namespace kz9 {

// Calls `op` on every live receiver; returns the list's length (0 for an empty list, which runs
// nothing).
template <class R, class Op>
int ForEachReceiver(const std::vector<std::shared_ptr<R>>& receivers, Op&& op) {
    const int n = static_cast<int>(receivers.size());
    for (const auto& r : receivers)
        if (!engine::IsNil(r)) op(*r);
    return n;
}

}  // namespace kz9
