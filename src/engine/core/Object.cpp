/*
 * Gives each object its id from one atomic counter and builds readable type names from the dynamic
 * type.
 */
#include "engine/core/Object.h"

#include <cxxabi.h>

#include <atomic>
#include <cstdlib>
#include <typeinfo>

namespace kz9::engine {
namespace {
std::atomic<std::int64_t> g_nextId{1};
}

Object::Object() : id_(g_nextId.fetch_add(1, std::memory_order_relaxed)) {}
Object::~Object() = default;

std::string Object::TypeName() const {
    const char* raw = typeid(*this).name();
    int status = 0;
    char* demangled = abi::__cxa_demangle(raw, nullptr, nullptr, &status);
    std::string out = status == 0 && demangled ? demangled : raw;
    // __cxa_demangle allocates with malloc; free accepts the null left by a failure.
    std::free(demangled);
    return out;
}

}  // namespace kz9::engine
