#include "engine/core/StaticState.h"

#include <string_view>
#include <utility>
#include <vector>

namespace kz9::engine {
namespace {
struct Entry {
    const char* name;
    std::function<void()> reset;
};
// Function-local so registrations from other translation units' static initialisers are safe.
std::vector<Entry>& Registry() {
    static std::vector<Entry> entries;
    return entries;
}
}  // namespace

void StaticState::Register(const char* name, std::function<void()> reset) {
    Registry().push_back({name, std::move(reset)});
}

void StaticState::ResetAll() {
    // A reset may register further state (a first use of some static); index, do not iterate.
    auto& entries = Registry();
    for (std::size_t i = 0; i < entries.size(); ++i) entries[i].reset();
}

bool StaticState::Reset(std::string_view name) {
    bool found = false;
    auto& entries = Registry();
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (name == entries[i].name) {
            entries[i].reset();
            found = true;
        }
    return found;
}

}  // namespace kz9::engine
