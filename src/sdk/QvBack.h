#pragma once
// The SDK callback: (code, msg or null, data record's JSON text or null). It may hold several targets, called
// in the order they were added; a Lua function given to the host becomes one.
#include <optional>
#include <string>

#include "engine/lua/Delegate.h"

namespace kz9 {

using QvBack = engine::Delegate<void(int, std::optional<std::string>, std::optional<std::string>)>;

}  // namespace kz9
