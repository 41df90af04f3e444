/*
 * Serves the singleton template with the code that does not depend on its type parameter: readable
 * type names, the second-instance error and the hook for resets.
 */
#include "scripting/SingletonBehaviour.h"

#include <cxxabi.h>

#include <cstdlib>
#include <deque>

#include "engine/core/StaticState.h"

namespace kz9::detail {

std::string DemangledName(const std::type_info& type) {
    int status = 0;
    char* d = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    std::string out = status == 0 && d ? d : type.name();
    // __cxa_demangle returns malloc memory, so it is released with free, after the copy into out.
    // On failure d is null, which free accepts.
    std::free(d);
    return out;
}

void ThrowSecondInstance(const std::type_info& type) {
    throw InvalidOperation("SingletonBehaviour: two instances of a single-instance component are not allowed: " +
                           DemangledName(type) + ".");
}

void RegisterSingletonReset(const std::type_info& type, void (*reset)()) {
    // The name must outlive the registry; these registrations are few and last the process.
    static auto* names = new std::deque<std::string>();  // stable addresses
    names->push_back("SingletonBehaviour<" + DemangledName(type) + ">");
    engine::StaticState::Register(names->back().c_str(), reset);
}

}  // namespace kz9::detail
