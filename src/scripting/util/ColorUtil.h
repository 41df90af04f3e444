#pragma once
// Allocation-free colour operations for scripts.
struct lua_State;

namespace kz9 {
namespace engine {
struct Color;
}

class ColorUtil {
public:
    // sRGB to linear, alpha unchanged.
    static engine::Color Linear(const engine::Color& c);

    static int LerpNoGc(lua_State* L);
    static int LinearNoGc(lua_State* L);
    static int Set(lua_State* L);
};

}  // namespace kz9
