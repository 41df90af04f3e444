#pragma once
// Shared between the binding layer's own .cpp files.
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/lua/LuaState.h"
#include "engine/lua/TypeInfo.h"

namespace kz9::engine::luab {

struct StateCore : StateHandle, std::enable_shared_from_this<StateCore> {
    std::mutex pendingLock;    // a copy may die on another thread
    std::vector<int> pending;  // references whose last host holder went away
    std::size_t live = 0;
    LuaState* owner = nullptr;
    std::vector<LuaState::Loader> loaders;
};

StateCore* CoreOf(lua_State* L);
std::vector<std::unique_ptr<Member>>& FreeFunctions();
// Installs every export into a fresh state.
void Install(lua_State* L);
// Pushes the table at a dotted global path, creating missing tables (raw access only).
void PushPathTable(lua_State* L, const std::string& dotted);
int Dispatch(lua_State* L, const Member* m, int first);

}  // namespace kz9::engine::luab
