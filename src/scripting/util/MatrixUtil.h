#pragma once
// Allocation-free matrix operations for scripts.
struct lua_State;

namespace kz9 {

class MatrixUtil {
public:
    static int MultiplyPointNoGc(lua_State* L);
};

}  // namespace kz9
