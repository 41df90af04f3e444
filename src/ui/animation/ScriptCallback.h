#pragma once
// Calls a callback that may be a script function, unless the scripts can no longer be called: the
// app is quitting (CommonVar.IsQuitApp) or the function's Lua state has been disposed.
#include <functional>

namespace kz9 {

bool CanCallScript(const std::function<void()>& fn);
// Calls fn when it is set and CanCallScript allows it; returns whether it was called.
bool CallScript(const std::function<void()>& fn);

}  // namespace kz9
