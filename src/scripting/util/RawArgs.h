#pragma once
// Argument reading and error reporting for the allocation-free raw functions. Arguments are read
// straight from the stack (no host copies); a host-side error becomes a Lua error whose message is
// kRawErrorPrefix followed by the error's type and text.
#include <cassert>
#include <exception>
#include <string>

#include "engine/core/Object.h"
#include "engine/lua/LuaStack.h"

namespace kz9 {

inline constexpr const char* kRawErrorPrefix = "[host] ";

struct RawArgError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

template <class T>
T& RawValue(lua_State* L, int idx) {
    T* p = engine::luab::Stack<T>::Ptr(L, idx);
    if (!p)
        throw RawArgError("bad argument #" + std::to_string(idx) + " (" + engine::luab::Stack<T>::Name() + " expected)");
    return *p;
}

// An engine object at idx (exact type or a subclass), refused when destroyed.
template <class T>
T& RawObject(lua_State* L, int idx) {
    T* p = engine::luab::GetPtr<T>(L, idx, true);
    if (!p) throw RawArgError("bad argument #" + std::to_string(idx) + " (object expected, got nil)");
    if constexpr (std::is_base_of_v<engine::Object, T>)
        if (p->IsDestroyed()) throw RawArgError("bad argument #" + std::to_string(idx) + " (object was destroyed)");
    return *p;
}

inline float RawNumber(lua_State* L, int idx) {
    int ok = 0;
    lua_Number n = lua_tonumberx(L, idx, &ok);
    if (!ok) throw RawArgError("bad argument #" + std::to_string(idx) + " (number expected)");
    return static_cast<float>(n);
}

// The message a raw function raises for a host exception.
std::string RawErrorText(const std::exception& e);

// Runs body (which returns the result count) and turns a host exception into a Lua error. The
// stack top is checked in debug builds: the body's results sit on top of its arguments.
template <class Body>
int RawCall(lua_State* L, Body body) {
    [[maybe_unused]] const int top = lua_gettop(L);
    std::string error;
    try {
        const int n = body();
        assert(lua_gettop(L) == top + n);
        return n;
    } catch (const std::exception& e) {
        error = RawErrorText(e);
    }
    lua_pushlstring(L, error.data(), error.size());
    return lua_error(L);
}

}  // namespace kz9
