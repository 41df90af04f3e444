/*
 * Swaps itself in as the state's allocator, forwards each request to the previous one and puts
 * that one back when destroyed, so it must go before the state is closed.
 */
#pragma once
// Counts the allocations (and growths) a Lua state asks its allocator for while installed.
#include <lua.hpp>

namespace kz9::test {

class LuaAllocCounter {
public:
    explicit LuaAllocCounter(lua_State* L) : L_(L) {
        inner_ = lua_getallocf(L, &innerUd_);
        lua_setallocf(L, &Fn, this);
    }
    ~LuaAllocCounter() { lua_setallocf(L_, inner_, innerUd_); }
    LuaAllocCounter(const LuaAllocCounter&) = delete;
    LuaAllocCounter& operator=(const LuaAllocCounter&) = delete;
    long long count() const { return count_; }

private:
    static void* Fn(void* ud, void* ptr, size_t osize, size_t nsize) {
        auto* self = static_cast<LuaAllocCounter*>(ud);
        // A null ptr is tested apart because osize may then hold an object kind instead of a size.
        // Growing 16 to 32 bytes counts; shrinking back or freeing does not.
        if (nsize > 0 && (ptr == nullptr || nsize > osize)) ++self->count_;
        return self->inner_(self->innerUd_, ptr, osize, nsize);
    }
    lua_State* L_;
    lua_Alloc inner_ = nullptr;
    void* innerUd_ = nullptr;
    long long count_ = 0;
};

}  // namespace kz9::test
