/*
 * Finds out whether a callback wraps a script function by asking std::function for its LuaCaller
 * target; any other callable needs only to be set while the app runs.
 */
#include "ui/animation/ScriptCallback.h"

#include "base/CommonVar.h"
#include "engine/lua/LuaStack.h"

namespace kz9 {

bool CanCallScript(const std::function<void()>& fn) {
    if (!fn || CommonVar::IsQuitApp) return false;
    if (auto* lua = fn.target<engine::luab::LuaCaller<void>>()) {
        const auto& ref = lua->f.ref();
        return ref && ref->state && ref->state->L && !ref->state->closing;
    }
    return true;
}

bool CallScript(const std::function<void()>& fn) {
    if (!CanCallScript(fn)) return false;
    fn();
    return true;
}

}  // namespace kz9
