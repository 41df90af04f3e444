#pragma once
// Include where the host calls Lua functions: defines LuaFunction::Call.
#include "engine/lua/LuaStack.h"
