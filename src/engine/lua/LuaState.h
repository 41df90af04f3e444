#pragma once
// One Lua state with every registered export installed (types under their dotted names, engine
// types under "Engine."). Main thread only.
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/lua/LuaFunction.h"

struct lua_State;

namespace kz9::engine {

// A dotted path of globals split once into its segments. Each segment keeps its text at one
// address, which Lua's string cache maps to the interned string, so a lookup hashes no text.
class LuaPath {
public:
    explicit LuaPath(std::string text = {});
    const std::string& text() const { return text_; }

private:
    friend class LuaState;
    std::string text_;
    std::vector<std::string> segments_;
    bool plain_ = true;  // no segment holds a zero byte (those take the general walk)
};

namespace luab {
struct StateCore;
}

class LuaState {
public:
    // Serves `require(name)`: the chunk's bytes, or nullopt to let the next searcher try. A thrown
    // exception makes the require fail with its message. The name may be rewritten (the chunk name
    // then follows the new name).
    using Loader = std::function<std::optional<std::string>(std::string& name)>;

    LuaState();
    ~LuaState();  // Dispose()
    LuaState(const LuaState&) = delete;
    LuaState& operator=(const LuaState&) = delete;

    // Closes the state. References still held by the host become inert (calls throw LuaError).
    void Dispose();
    bool IsDisposed() const;
    lua_State* L() const;
    static LuaState* From(lua_State* L);

    // Custom searchers run, in the order added, before Lua's own file searchers.
    void AddLoader(Loader loader);
    // Compiles and runs `chunk` under `chunkName`; a syntax or run-time error throws LuaError.
    void DoString(std::string_view chunk, const std::string& chunkName = "chunk");
    // The callable value at a global or dotted path of globals ("FooMgr.Awake"). Absent, not
    // callable, or any error on the way gives an empty handle, never an error.
    LuaFunction GetFunction(std::string_view dottedPath) const;
    // The same as a typed host function (std::function<void(float, float, float)>); LuaCall.h.
    template <class Sig>
    std::function<Sig> GetFunctionAs(std::string_view dottedPath) const;
    // Calls the function at a dotted path with host arguments, without keeping a reference (the
    // per-call manager lookups). False when the path holds nothing callable; a script error throws
    // LuaError. Defined in LuaCall.h.
    template <class... A>
    bool CallPath(std::string_view dottedPath, const A&... args) const;
    // Pushes the callable at the path (true), or nothing (false). For CallPath and raw functions.
    bool PushPath(std::string_view dottedPath) const;
    // The same for a path called again and again: the lookup still runs on every call, but on the
    // segments split once.
    template <class... A>
    bool CallPath(LuaPath& path, const A&... args) const;
    // Pushes the tables walked and then the callable at the path; returns how many values lie under
    // the callable, or -1 with nothing pushed when the path holds nothing callable.
    int PushPathSteps(const LuaPath& path) const;
    // The periodic clean-up: frees the references whose last host holder went away.
    void Tick();

    std::size_t PendingReleaseCount() const;  // queued, waiting for Tick
    std::size_t LiveRefCount() const;         // held by the host and not yet freed

private:
    std::shared_ptr<luab::StateCore> core_;
};

}  // namespace kz9::engine
