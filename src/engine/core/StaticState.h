#pragma once
// Process-wide static state (the host's static classes) registers one reset here, so tests can start
// from a clean process state whatever ran before. Register from the .cpp that defines the statics:
//   KZ9_STATIC_RESET(FirstUtil) { FirstUtil::ResetStatics(); }
#include <functional>
#include <string>
#include <string_view>

namespace kz9::engine {

class StaticState {
public:
    static void Register(const char* name, std::function<void()> reset);
    static void ResetAll();  // in registration order
    // The state registered under `name` only; false when nothing has that name.
    static bool Reset(std::string_view name);
};

struct StaticResetRegistrar {
    StaticResetRegistrar(const char* name, void (*fn)()) { StaticState::Register(name, fn); }
};

}  // namespace kz9::engine

#define KZ9_STATIC_RESET_CAT2(a, b) a##b
#define KZ9_STATIC_RESET_CAT(a, b) KZ9_STATIC_RESET_CAT2(a, b)
#define KZ9_STATIC_RESET(tag)                                                                   \
    static void KZ9_STATIC_RESET_CAT(kz9_reset_, tag)();                                         \
    static ::kz9::engine::StaticResetRegistrar KZ9_STATIC_RESET_CAT(kz9_reset_reg_, tag)(#tag,    \
        &KZ9_STATIC_RESET_CAT(kz9_reset_, tag));                                                 \
    static void KZ9_STATIC_RESET_CAT(kz9_reset_, tag)()
