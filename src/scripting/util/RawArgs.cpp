/*
 * Builds the message of a raw error from the prefix, the demangled dynamic type of the exception
 * and its what(), keeping the mangled name if demangling fails.
 */
#include "scripting/util/RawArgs.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

namespace kz9 {

std::string RawErrorText(const std::exception& e) {
    const char* mangled = typeid(e).name();
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
    return std::string(kRawErrorPrefix) + (status == 0 && name ? name.get() : mangled) + ": " + e.what();
}

}  // namespace kz9
