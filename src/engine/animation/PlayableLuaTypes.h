#pragma once
// The graph, node and output handles cross to Lua as value types. Every export file that passes a
// handle includes this, so that all of them see the same marking.
#include "engine/animation/PlayableGraph.h"
#include "engine/lua/LuaExport.h"

KZ9_LUA_VALUE_TYPE(kz9::engine::PlayableGraph);
KZ9_LUA_VALUE_TYPE(kz9::engine::Playable);
KZ9_LUA_VALUE_TYPE(kz9::engine::PlayableOutput);
