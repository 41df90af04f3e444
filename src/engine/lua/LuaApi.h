#pragma once
// The exported surface as text: every type with its members and their signatures, from the binding
// tables (what `kz9 lua-api` prints and docs/lua-api.txt keeps).
#include <string>

namespace kz9::engine {

std::string DescribeLuaApi();

}  // namespace kz9::engine
