// CsData round trip: values of every kind built from the input are written as CsData text and read
// back by Lua; each must come back as it was (NaN as NaN, -0.0 with its sign).
#include <lua.hpp>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "FuzzTarget.h"
#include "scripting/CsData.h"

namespace {

// These numbers must match the Pick table in kEnv, because the value read back is compared with
// the enumerator cast to int.
enum class Pick { Low, High };
BOOST_DESCRIBE_ENUM(Pick, Low, High)

struct Reader {
    const std::uint8_t* p;
    std::size_t n;
    // T must be trivially copyable, as memcpy fills it. Short input is no error: with 3 bytes
    // left, a 4-byte value takes those 3 and its last byte stays zero.
    template <class T>
    T Take() {
        T v{};
        std::size_t k = std::min(n, sizeof v);
        // With empty input p may be null, and memcpy needs valid pointers even for a size of zero.
        if (k) std::memcpy(&v, p, k);
        p += k;
        n -= k;
        return v;
    }
    std::string TakeString() {
        // std::min takes n by reference, so the limit is what remains after the length byte, in
        // whichever order the arguments run. Five bytes starting with 200 give a string of the
        // last 4.
        std::size_t len = std::min<std::size_t>(n, Take<std::uint8_t>());
        std::string s(reinterpret_cast<const char*>(p), len);
        p += len;
        n -= len;
        return s;
    }
};

// What the scripts' environment gives CsData: constructors of the value types.
constexpr const char* kEnv = R"(
    Vector2 = function(x, y) return {x, y} end
    Vector3 = function(x, y, z) return {x, y, z} end
    Vector4 = function(x, y, z, w) return {x, y, z, w} end
    Color = function(r, g, b, a) return {r, g, b, a} end
    Pick = {Low = 0, High = 1}
)";

// Plain == would call NaN different from itself and -0.0 equal to 0.0.
bool Same(double a, double b) {
    if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
    return a == b && std::signbit(a) == std::signbit(b);
}

// Built on the first call and kept for later inputs, so a caller must restore the stack. kEnv's
// constructors become globals, where the loaded chunk finds them.
lua_State* State() {
    static lua_State* L = [] {
        lua_State* s = luaL_newstate();
        luaL_openlibs(s);
        luaL_dostring(s, kEnv);
        return s;
    }();
    return L;
}

// Reads back entry i of the chunk's table: a string, a number, a bool or an array of numbers.
struct Back {
    // The reading methods expect the table on top of the stack and leave it there; Push alone
    // leaves the entry above it for its caller to pop.
    lua_State* L;
    void Push(int i) { lua_rawgeti(L, -1, i); }
    double Number(int i) {
        Push(i);
        if (!lua_isnumber(L, -1)) kz9::fuzz::Fail("entry " + std::to_string(i) + " is not a number");
        double d = lua_tonumber(L, -1);
        lua_pop(L, 1);
        return d;
    }
    std::string String(int i) {
        Push(i);
        if (lua_type(L, -1) != LUA_TSTRING) kz9::fuzz::Fail("entry " + std::to_string(i) + " is not a string");
        std::size_t len = 0;
        const char* s = lua_tolstring(L, -1, &len);
        // Copied before the pop, while Lua still holds the string; the explicit length keeps
        // embedded zero bytes.
        std::string out(s, len);
        lua_pop(L, 1);
        return out;
    }
    std::vector<double> Numbers(int i) {
        Push(i);
        std::vector<double> out;
        for (lua_Integer k = 1; lua_rawgeti(L, -1, k) != LUA_TNIL; ++k) {
            out.push_back(lua_tonumber(L, -1));
            lua_pop(L, 1);
        }
        // The loop ends with the nil still pushed above the array, so two values go.
        lua_pop(L, 2);
        return out;
    }
    bool Bool(int i) {
        Push(i);
        bool b = lua_toboolean(L, -1);
        lua_pop(L, 1);
        return b;
    }
};

}  // namespace

KZ9_FUZZ_TARGET(csdata) {
    Reader in{data, size};
    std::string text = "return {";
    std::string value;
    auto add = [&](const auto& v) {
        if (!kz9::CsDataWriter::ValueText(v, value)) kz9::fuzz::Fail("a kind was left out");
        text += value + ",";
    };
    // Entries in a fixed order, so they read back by position.
    const std::string s = in.TakeString();
    const auto f = in.Take<float>();
    const auto d = in.Take<double>();
    const auto i32 = in.Take<std::int32_t>();
    // The shift keeps the value within -2^62 to 2^62-1. That excludes the 64-bit minimum, whose
    // decimal text Lua would read as a float.
    const auto i64 = in.Take<std::int64_t>() >> 1;  // Lua integers are signed 64-bit
    const auto u8 = in.Take<std::uint8_t>();
    const auto u32 = in.Take<std::uint32_t>();
    const bool b = in.Take<std::uint8_t>() & 1;
    const Pick e = (in.Take<std::uint8_t>() & 1) ? Pick::High : Pick::Low;
    // Braces evaluate the Takes left to right, so the components use consecutive input bytes;
    // function-call parentheses would leave that order open.
    const kz9::engine::Color c{in.Take<float>(), in.Take<float>(), in.Take<float>(), in.Take<float>()};
    const glm::vec2 v2{in.Take<float>(), in.Take<float>()};
    const glm::vec3 v3{in.Take<float>(), in.Take<float>(), in.Take<float>()};
    const glm::vec4 v4{in.Take<float>(), in.Take<float>(), in.Take<float>(), in.Take<float>()};
    // The position here is the index used below: s is entry 1 and v4 is entry 13. Inserting a kind
    // shifts the later indices.
    add(s), add(f), add(d), add(i32), add(i64), add(u8), add(u32), add(b), add(e), add(c), add(v2), add(v3), add(v4);
    text += "}";

    lua_State* L = State();
    const int top = lua_gettop(L);
    // Success leaves the chunk's table on top of the stack, where Back expects it; failure leaves
    // an error message there.
    if (luaL_loadbuffer(L, text.data(), text.size(), "=CsData") != LUA_OK || lua_pcall(L, 0, 1, 0) != LUA_OK) {
        std::string why = lua_tostring(L, -1) ? lua_tostring(L, -1) : "?";
        lua_settop(L, top);
        kz9::fuzz::Fail("CsData does not load: " + why + "\n" + text);
    }
    Back back{L};
    auto check = [&](bool ok, const char* what) {
        if (!ok) {
            lua_settop(L, top);
            kz9::fuzz::Fail(std::string(what) + " reads back changed: " + text);
        }
    };
    // The sizes are compared first because the loop indexes got by the length of want.
    auto sameFloats = [&](const std::vector<double>& got, std::initializer_list<float> want) {
        if (got.size() != want.size()) return false;
        std::size_t k = 0;
        for (float w : want)
            if (!Same(static_cast<float>(got[k++]), w)) return false;
        return true;
    };
    check(back.String(1) == s, "a string");
    // Lua holds a double, so it is narrowed before comparing: the text 0.1 read as a double
    // differs from 0.1f widened, but narrows to the same float.
    check(Same(static_cast<float>(back.Number(2)), f), "a float");
    check(Same(back.Number(3), d), "a double");
    check(back.Number(4) == i32, "an int");
    // Read as an integer because Number goes through a double, where 2^53+1 rounds to 2^53 and a
    // change could pass unseen.
    lua_rawgeti(L, -1, 5);
    check(lua_isinteger(L, -1) && lua_tointeger(L, -1) == i64, "a 64-bit integer");
    lua_pop(L, 1);
    check(back.Number(6) == u8 && back.Number(7) == u32, "an unsigned integer");
    check(back.Bool(8) == b, "a bool");
    check(back.Number(9) == static_cast<int>(e), "an enumeration");
    check(sameFloats(back.Numbers(10), {c.r, c.g, c.b, c.a}), "a colour");
    check(sameFloats(back.Numbers(11), {v2.x, v2.y}), "a 2-component vector");
    check(sameFloats(back.Numbers(12), {v3.x, v3.y, v3.z}), "a 3-component vector");
    check(sameFloats(back.Numbers(13), {v4.x, v4.y, v4.z, v4.w}), "a 4-component vector");
    // The table must leave the stack first, or the collection would still find it reachable.
    lua_settop(L, top);
    lua_gc(L, LUA_GCCOLLECT);  // this input's tables and strings go now, not in a later input
}
