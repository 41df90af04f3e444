#pragma once
// One fuzz target per parser of outside input. A target file holds
//     KZ9_FUZZ_TARGET(name) { ... use data, size ... }
// and one kz9_fuzz_target(name) line in fuzz/CMakeLists.txt. In the libFuzzer build each target is
// its own program; the test suite links every target and runs it over its seeds and regression
// inputs (fuzz/seeds/<name>/, fuzz/regressions/<name>/), so a fixed finding stays fixed.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kz9::fuzz {

using Body = void (*)(const std::uint8_t* data, std::size_t size);

struct Target {
    const char* name;
    Body body;
};

// Every target linked into this program (the test suite links them all).
const Target* Targets(std::size_t* count);
struct Registrar {
    Registrar(const char* name, Body body);
};

// A broken property: a finding (abort) under libFuzzer, an exception in the test suite.
[[noreturn]] void Fail(const std::string& what);
// Quiet console and the compiled-in settings, with a smaller picture budget so that big pictures
// are refused quickly; process state back to its start. Runs once per fuzzing process (a full reset
// per input would cost more than most parsers) and before every input in the test suite; targets
// whose parser fills static state reset that state themselves.
void Prepare();

// Drops what an input leaves in caches that outlive it (kept console lines), so the fuzzer's
// per-input leak check is not set off by them.
void AfterInput();

inline std::string_view Text(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

}  // namespace kz9::fuzz

#ifdef KZ9_FUZZ_MAIN
#define KZ9_FUZZ_TARGET(name)                                                              \
    static void kz9_fuzz_body(const std::uint8_t* data, std::size_t size);                \
    extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {    \
        static const bool prepared = (::kz9::fuzz::Prepare(), true);                       \
        (void)prepared;                                                                    \
        kz9_fuzz_body(data, size);                                                         \
        ::kz9::fuzz::AfterInput();                                                         \
        return 0;                                                                          \
    }                                                                                      \
    static void kz9_fuzz_body(const std::uint8_t* data, std::size_t size)
#else
#define KZ9_FUZZ_TARGET(name)                                                              \
    static void kz9_fuzz_body_##name(const std::uint8_t* data, std::size_t size);         \
    static ::kz9::fuzz::Registrar kz9_fuzz_registrar_##name(#name, &kz9_fuzz_body_##name); \
    static void kz9_fuzz_body_##name(const std::uint8_t* data, std::size_t size)
#endif
