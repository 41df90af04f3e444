/*
 * Blends, converts and sets colours in place for Lua. LerpNoGc and LinearNoGc fill the script's
 * last argument and return it, while Set changes its first and returns nothing.
 */
#include "scripting/util/ColorUtil.h"

#include <cmath>

#include "engine/core/Color.h"
#include "scripting/util/RawArgs.h"

namespace kz9 {

using engine::Color;

namespace {
// Small and negative values take the straight part, which keeps negative bases out of pow. For
// example, 0.5 becomes about 0.214, and 1 stays 1.
float ToLinear(float c) {
    if (c <= 0.04045f) return c / 12.92f;
    return std::pow((c + 0.055f) / 1.055f, 2.4f);
}
}  // namespace

Color ColorUtil::Linear(const Color& c) { return {ToLinear(c.r), ToLinear(c.g), ToLinear(c.b), c.a}; }

int ColorUtil::LerpNoGc(lua_State* L) {
    return RawCall(L, [L] {
        const Color a = RawValue<Color>(L, 1), b = RawValue<Color>(L, 2);
        const float t = RawNumber(L, 3);
        RawValue<Color>(L, 4) = Color::Lerp(a, b, t);
        lua_pushvalue(L, 4);
        return 1;
    });
}

int ColorUtil::LinearNoGc(lua_State* L) {
    return RawCall(L, [L] {
        RawValue<Color>(L, 2) = Linear(RawValue<Color>(L, 1));
        lua_pushvalue(L, 2);
        return 1;
    });
}

int ColorUtil::Set(lua_State* L) {
    return RawCall(L, [L] {
        Color& c = RawValue<Color>(L, 1);
        c = {RawNumber(L, 2), RawNumber(L, 3), RawNumber(L, 4), RawNumber(L, 5)};
        return 0;
    });
}

}  // namespace kz9
