#pragma once
// A host-held reference to a Lua function (or any callable Lua value). Copies share one reference;
// when the last copy goes away the reference is only queued, and LuaState::Tick frees it.
// Light header: the typed Call is defined in engine/lua/LuaCall.h, include that where you call.
#include <memory>

struct lua_State;

namespace kz9::engine {

namespace luab {
// What a call needs to know of its state, read inline on every call.
struct StateHandle {
    lua_State* L = nullptr;
    bool closing = false;
};
struct StateCore;
struct Ref {
    std::shared_ptr<StateCore> core;
    const StateHandle* state = nullptr;  // the core's, alive while `core` is held
    int ref = -1;
    const void* identity = nullptr;  // the Lua value's address while it lives
    ~Ref();
};
}  // namespace luab

class LuaFunction {
public:
    LuaFunction() = default;
    explicit LuaFunction(std::shared_ptr<luab::Ref> ref) : ref_(std::move(ref)) {}

    explicit operator bool() const { return static_cast<bool>(ref_); }
    void Reset() { ref_.reset(); }
    // Two handles to the same Lua function compare equal.
    bool operator==(const LuaFunction& o) const { return identity() == o.identity(); }
    const void* identity() const { return ref_ ? ref_->identity : nullptr; }

    // Calls the function; a script error throws LuaError (message and traceback). An empty handle
    // does nothing and returns R{}. Defined in LuaCall.h.
    template <class R = void, class... A>
    R Call(const A&... args) const;

    // Pushes the function onto `L` (nil when empty). For the binding layer and raw functions.
    void Push(lua_State* L) const;
    const std::shared_ptr<luab::Ref>& ref() const { return ref_; }

private:
    std::shared_ptr<luab::Ref> ref_;
};

}  // namespace kz9::engine
