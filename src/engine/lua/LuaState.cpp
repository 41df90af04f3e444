// A Lua state with the host's exports, its module searchers and the reference clean-up.
#include "engine/lua/LuaState.h"

#include <stdexcept>

#include "engine/lua/LuaInternal.h"
#include "engine/lua/LuaStack.h"

namespace kz9::engine {
namespace luab {

// Opens a Lua state for the host, runs chunks in it and finds callables by dotted path. The
// StateCore pointer sits in the state's extra space, which Lua copies into every new coroutine, so
// a C function called from any of them gets back to the host side. Callables that the host keeps
// are registry references that share the core. Dropping one only queues its number, and Tick gives
// the slot back. Dispose closes the state but leaves the core alive for remaining references, so a
// null L is what later calls test.
StateCore* CoreOf(lua_State* L) { return *static_cast<StateCore**>(lua_getextraspace(L)); }

Ref::~Ref() {
    // With the state closed or closing there is nothing to queue, since the registry goes with it.
    // Otherwise only the number is stored under the lock, because luaL_unref would touch the Lua
    // state from wherever the last holder happened to be dropped.
    if (!core || !core->L || core->closing) return;
    std::lock_guard<std::mutex> lock(core->pendingLock);
    core->pending.push_back(ref);
}

lua_State* CallState(const Ref& ref) {
    if (!ref.core || !ref.core->L || ref.core->closing) throw LuaError("call into a disposed Lua state", "");
    return ref.core->L;
}

// Each call takes a new registry slot, even for a function already referenced; identity, the
// value's address, is what two such handles have in common. The shared core pointer keeps the
// StateCore valid for handles that outlive the LuaState.
LuaFunction MakeFunction(lua_State* L, int idx) {
    StateCore* core = CoreOf(L);
    auto ref = std::make_shared<Ref>();
    ref->identity = lua_topointer(L, idx);
    // luaL_ref pops what it stores, so a copy is pushed and the caller's value at idx stays where
    // it was.
    lua_pushvalue(L, idx);
    ref->ref = luaL_ref(L, LUA_REGISTRYINDEX);
    ref->core = core->shared_from_this();
    ref->state = core;
    ++core->live;
    return LuaFunction(std::move(ref));
}

// Runs as the message handler, before the failing frames are unwound, so the traceback can still
// list them. Level 1 leaves the handler itself out.
int Traceback(lua_State* L) {
    const char* msg = lua_tostring(L, 1);
    if (!msg) {
        if (luaL_callmeta(L, 1, "__tostring") && lua_type(L, -1) == LUA_TSTRING) msg = lua_tostring(L, -1);
        else msg = lua_pushfstring(L, "(error object is a %s value)", luaL_typename(L, 1));
    }
    luaL_traceback(L, L, msg, 1);
    return 1;
}

// Expects the error value on top and the handler at handlerIdx. The text is copied before
// lua_settop drops both. For "a.lua:1: boom\nstack traceback:\n..." the first part becomes
// "a.lua:1: boom" and the second starts at "stack traceback:", without the newline.
void ThrowCallError(lua_State* L, int handlerIdx) {
    std::string full = lua_isstring(L, -1) ? lua_tostring(L, -1) : "(error object is not a string)";
    lua_settop(L, handlerIdx - 1);
    static const std::string kMark = "\nstack traceback:";
    auto p = full.find(kMark);
    if (p == std::string::npos) throw LuaError(full, "");
    throw LuaError(full.substr(0, p), full.substr(p + 1));
}

namespace {

// package.searchers entry that asks the host loaders in turn.
int HostSearcher(lua_State* L) {
    std::string name = luaL_checkstring(L, 1);
    StateCore* core = CoreOf(L);
    std::string error;
    for (std::size_t i = 0; i < core->loaders.size(); ++i) {
        // Every loader gets a fresh copy, so a name rewritten by one that then declined does not
        // reach the next.
        std::string n = name;
        std::optional<std::string> bytes;
        try {
            bytes = core->loaders[i](n);
        } catch (const std::exception& e) {
            // A C++ exception must not travel through Lua's own frames, so it becomes text here
            // and is raised as a Lua error after the loop. The prefix keeps the text non-empty
            // even if what() is empty.
            error = "module '" + name + "': " + e.what();
        }
        if (!error.empty()) break;
        if (!bytes) continue;
        std::string chunk = "@" + n;
        if (luaL_loadbuffer(L, bytes->data(), bytes->size(), chunk.c_str()) != LUA_OK) return lua_error(L);
        // require passes this second result on to the loaded chunk as its second argument.
        lua_pushstring(L, n.c_str());
        return 2;
    }
    if (!error.empty()) {
        lua_pushstring(L, error.c_str());
        return lua_error(L);
    }
    lua_pushfstring(L, "\n\tno host loader has '%s'", name.c_str());
    return 1;
}

struct PathWalk {
    std::string_view rest;
};

// Protected walk for paths through tables with metatables (their __index may raise).
int WalkPath(lua_State* L) {
    auto* w = static_cast<PathWalk*>(lua_touserdata(L, 2));
    // Drops the light userdata, so the starting value is on top and each step replaces it with its
    // field.
    lua_settop(L, 1);
    std::string_view rest = w->rest;
    while (!rest.empty()) {
        if (!lua_istable(L, -1) && !lua_isuserdata(L, -1)) {
            lua_pushnil(L);
            return 1;
        }
        auto dot = rest.find('.');
        std::string seg(rest.substr(0, dot));
        rest = dot == std::string_view::npos ? std::string_view{} : rest.substr(dot + 1);
        lua_getfield(L, -1, seg.c_str());
        lua_remove(L, -2);
    }
    return 1;
}

bool IsCallable(lua_State* L, int idx) {
    if (lua_isfunction(L, idx)) return true;
    // luaL_getmetafield pushes nothing when the field is absent, hence the pop in this branch
    // alone.
    if (luaL_getmetafield(L, idx, "__call") != LUA_TNIL) {
        lua_pop(L, 1);
        return true;
    }
    return false;
}

}  // namespace
}  // namespace luab

LuaState::LuaState() : core_(std::make_shared<luab::StateCore>()) {
    lua_State* L = luaL_newstate();
    if (!L) throw std::runtime_error("cannot create a Lua state (out of memory)");
    core_->L = L;
    core_->owner = this;
    *static_cast<luab::StateCore**>(lua_getextraspace(L)) = core_.get();
    luaL_openlibs(L);
    // Host searchers go right after package.preload's.
    lua_getglobal(L, "package");
    lua_getfield(L, -1, "searchers");
    lua_Integer n = static_cast<lua_Integer>(lua_rawlen(L, -1));
    // Moves from the end so no entry is overwritten before it is copied: with n = 4, 4 goes to 5,
    // 3 to 4 and 2 to 3, which frees slot 2.
    for (lua_Integer i = n; i >= 2; --i) {
        lua_rawgeti(L, -1, i);
        lua_rawseti(L, -2, i + 1);
    }
    lua_pushcfunction(L, &luab::HostSearcher);
    lua_rawseti(L, -2, 2);
    lua_pop(L, 2);
    try {
        luab::Install(L);
    } catch (...) {
        // A constructor that throws gets no destructor call, so the state has to be closed here.
        Dispose();
        throw;
    }
    // The traceback handler stays at the bottom of the stack: calls from the host outside any Lua
    // frame use it in place instead of pushing one each time.
    lua_pushcfunction(L, &luab::Traceback);
}

LuaState::~LuaState() { Dispose(); }

void LuaState::Dispose() {
    if (!core_->L) return;
    // Must precede lua_close: finalizers run by the close may destroy Refs while L is still set,
    // and this flag stops them from queuing.
    core_->closing = true;
    lua_close(core_->L);
    core_->L = nullptr;
    core_->pending.clear();
    core_->live = 0;
    core_->loaders.clear();
    core_->owner = nullptr;
}

bool LuaState::IsDisposed() const { return core_->L == nullptr; }
lua_State* LuaState::L() const { return core_->L; }

LuaState* LuaState::From(lua_State* L) { return luab::CoreOf(L)->owner; }

void LuaState::AddLoader(Loader loader) { core_->loaders.push_back(std::move(loader)); }

void LuaState::DoString(std::string_view chunk, const std::string& chunkName) {
    lua_State* L = core_->L;
    if (!L) throw LuaError("run of '" + chunkName + "' in a disposed Lua state", "");
    // The handler's absolute index: with two values already on the stack it is 3, and it stays
    // valid whatever is pushed above it.
    int h = lua_gettop(L) + 1;
    luab::TopGuard guard{L, h - 1};
    lua_pushcfunction(L, &luab::Traceback);
    if (luaL_loadbuffer(L, chunk.data(), chunk.size(), chunkName.c_str()) != LUA_OK) {
        std::string msg = lua_tostring(L, -1);
        throw LuaError(msg, "");
    }
    if (lua_pcall(L, 0, 0, h) != LUA_OK) luab::ThrowCallError(L, h);
}

bool LuaState::PushPath(std::string_view path) const {
    lua_State* L = core_->L;
    if (!L || path.empty()) return false;
    int top = lua_gettop(L);
    lua_pushglobaltable(L);
    std::string_view rest = path;
    // Raw steps while no metatable can interfere; the rest under protection.
    while (!rest.empty()) {
        // Stopping with path text left over counts as a failure below. A string in mid-path ends
        // here too, although strings have a metatable.
        if (!lua_istable(L, -1) && !lua_isuserdata(L, -1)) break;
        if (lua_getmetatable(L, -1)) {
            lua_pop(L, 1);
            luab::PathWalk w{rest};
            lua_pushcfunction(L, &luab::WalkPath);
            // Puts the function under the current value, which becomes argument 1, with the walk
            // record as argument 2. The record can live on the C++ stack because lua_pcall returns
            // before it goes out of scope.
            lua_insert(L, -2);
            lua_pushlightuserdata(L, &w);
            // On an error rest stays non-empty, so the check after the loop fails and lua_settop
            // discards the error value.
            if (lua_pcall(L, 2, 1, 0) != LUA_OK) break;
            rest = {};
            break;
        }
        auto dot = rest.find('.');
        std::string_view seg = rest.substr(0, dot);
        rest = dot == std::string_view::npos ? std::string_view{} : rest.substr(dot + 1);
        lua_pushlstring(L, seg.data(), seg.size());
        lua_rawget(L, -2);
        lua_remove(L, -2);
    }
    if (!rest.empty() || !luab::IsCallable(L, -1)) {
        lua_settop(L, top);
        return false;
    }
    return true;
}

LuaPath::LuaPath(std::string text) : text_(std::move(text)) {
    std::string_view rest = text_;
    for (;;) {
        auto dot = rest.find('.');
        segments_.emplace_back(rest.substr(0, dot));
        // lua_getfield takes a C string and would cut a segment at a zero byte.
        plain_ = plain_ && segments_.back().find('\0') == std::string::npos;
        if (dot == std::string_view::npos) break;
        rest.remove_prefix(dot + 1);
    }
}

// Parents are left on the stack rather than removed one by one. "FooMgr.Awake" pushes the globals,
// FooMgr and Awake, and returns 2; the caller has to pop those two as well as the callable.
int LuaState::PushPathSteps(const LuaPath& path) const {
    lua_State* L = core_->L;
    if (!L || path.text_.empty()) return -1;
    auto general = [&] { return PushPath(std::string_view(path.text_)) ? 0 : -1; };
    if (!path.plain_) return general();
    int type = lua_rawgeti(L, LUA_REGISTRYINDEX, LUA_RIDX_GLOBALS);
    int pushed = 1;
    for (const std::string& seg : path.segments_) {
        if (type != LUA_TTABLE && type != LUA_TUSERDATA) {
            lua_pop(L, pushed);
            return -1;
        }
        // Without a metatable a field read is a raw one; with one, the general walk under protection.
        if (lua_getmetatable(L, -1)) {
            // The extra one is the metatable just pushed. The general walk restarts from the
            // globals and leaves the callable alone, hence its result of 0.
            lua_pop(L, pushed + 1);
            return general();
        }
        type = lua_getfield(L, -1, seg.c_str());
        ++pushed;
    }
    if (type != LUA_TFUNCTION && !luab::IsCallable(L, -1)) {
        lua_pop(L, pushed);
        return -1;
    }
    return pushed - 1;
}

LuaFunction LuaState::GetFunction(std::string_view path) const {
    if (!PushPath(path)) return {};
    lua_State* L = core_->L;
    LuaFunction f = luab::MakeFunction(L, -1);
    lua_pop(L, 1);
    return f;
}

void LuaState::Tick() {
    lua_State* L = core_->L;
    if (!L) return;
    std::vector<int> freed;
    {
        // The swap keeps the lock short; a Ref dropped while the slots are being freed lands in
        // the emptied list and waits for the next Tick.
        std::lock_guard<std::mutex> lock(core_->pendingLock);
        freed.swap(core_->pending);
    }
    for (int r : freed) luaL_unref(L, LUA_REGISTRYINDEX, r);
    // live is unsigned, so the subtraction is capped to stop at zero instead of wrapping.
    core_->live -= std::min(core_->live, freed.size());
}

std::size_t LuaState::PendingReleaseCount() const {
    std::lock_guard<std::mutex> lock(core_->pendingLock);
    return core_->pending.size();
}
std::size_t LuaState::LiveRefCount() const { return core_->live; }

void LuaFunction::Push(lua_State* L) const {
    // Exactly one value is pushed in either case, so the caller's stack count holds for an empty
    // or disposed handle too.
    if (!ref_ || !ref_->core || !ref_->core->L) {
        lua_pushnil(L);
        return;
    }
    lua_rawgeti(L, LUA_REGISTRYINDEX, ref_->ref);
}

}  // namespace kz9::engine
