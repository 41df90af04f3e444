// Member kinds scripts reach both ways: raw functions on instances and type tables, nullable
// strings (none is nil, "" is a string), and Add on host dictionaries.
#include <gtest/gtest.h>

#include "engine/core/NullableString.h"
#include "engine/lua/LuaCall.h"
#include "engine/lua/LuaExport.h"
#include "engine/lua/LuaState.h"

namespace kzt {

struct Probe {
    // A nonzero default shows that scripts read the real field of a constructed object.
    int id = 4;
    kz9::engine::NullableString url;
    // Unlike the field above, this lives across tests and Run calls, so it has to be reset
    // explicitly.
    static inline kz9::engine::NullableString StaticUrl;
    static inline std::map<std::string, int> Dic;
};

// Pushes what it was called with: the argument count, then the first argument's type name.
int ArgsRaw(lua_State* L) {
    // Count and type name are read before anything is pushed. With no arguments the first push
    // would itself become index 1, and the type would read "number" instead of "no value".
    const int n = lua_gettop(L);
    const char* first = luaL_typename(L, 1);
    lua_pushinteger(L, n);
    lua_pushstring(L, first);
    // The return value tells Lua how many of the pushed values are results.
    return 2;
}

// A single Raw entry serves both p:Args() and Kzt.Probe.Args(), with the function receiving the
// Lua stack unconverted.
KZ9_LUA_EXPORTS(LuaMembersTest) {
    x.Class<Probe>("Kzt.Probe")
        .Ctor<>()
        .Field("id", &Probe::id)
        .Field("url", &Probe::url)
        .StaticField("StaticUrl", &Probe::StaticUrl)
        .StaticField("Dic", &Probe::Dic)
        .Raw("Args", &ArgsRaw);
}

}  // namespace kzt

namespace {
using kz9::engine::LuaError;
using kz9::engine::LuaState;

struct LuaMembersTest : ::testing::Test {
    LuaState lua;
    void SetUp() override {
        // Null is the starting state the nullable tests expect, so a text written by an earlier
        // test must go.
        kzt::Probe::StaticUrl.Reset();
        kzt::Probe::Dic.clear();
    }
    std::string Run(const std::string& code) {
        // The code becomes a function body, so it can use locals and return. The extra parentheses
        // around the call cut its results to exactly one, turning "no result" into nil; tostring
        // would otherwise raise an error for code that returns nothing.
        lua.DoString("result = tostring(((function() " + code + " end)()))", "test");
        lua_getglobal(lua.L(), "result");
        std::string s = lua_tostring(lua.L(), -1);
        lua_pop(lua.L(), 1);
        return s;
    }
    std::string ErrorOf(const std::string& code) {
        try {
            // The code runs as a bare chunk here, without the function wrapper of Run, because
            // only the error matters.
            lua.DoString(code, "test");
        } catch (const LuaError& e) {
            return e.message();
        }
        return "(no error)";
    }
};

TEST_F(LuaMembersTest, RawFunctionsServeInstancesAndTheTypeTable) {
    struct Case {
        const char* code;
        const char* expected;
    };
    // The colon call passes the object itself, so the count is 1. Called through the type table
    // nothing is added: two arguments stay 2, and an empty call has no first value.
    const Case cases[] = {
        {"local p = Kzt.Probe(); local n, t = p:Args(); return n .. t", "1userdata"},
        {"local p = Kzt.Probe(); local n, t = Kzt.Probe.Args(p, 2); return n .. t", "2userdata"},
        {"local n, t = Kzt.Probe.Args(); return n .. t", "0no value"},
        // A field of the same object is still a field.
        {"local p = Kzt.Probe(); return p.id", "4"},
    };
    for (const Case& c : cases) EXPECT_EQ(Run(c.code), c.expected) << c.code;
}

TEST_F(LuaMembersTest, NullableStringsReadNilUntilSetAndAgainWhenSetToNil) {
    struct Case {
        const char* code;
        const char* expected;
    };
    // An empty string is true in a Lua condition and nil is not, so "taken" and "skipped" tell the
    // two states apart. In the last case 'u' is read before the reset, and the joined text is
    // "unil".
    const Case cases[] = {
        {"return Kzt.Probe.StaticUrl", "nil"},
        {"if Kzt.Probe.StaticUrl then return 'taken' end return 'skipped'", "skipped"},
        {"Kzt.Probe.StaticUrl = ''; return type(Kzt.Probe.StaticUrl)", "string"},
        {"Kzt.Probe.StaticUrl = ''; if Kzt.Probe.StaticUrl then return 'taken' end return 'skipped'", "taken"},
        {"Kzt.Probe.StaticUrl = 'http://a/'; return Kzt.Probe.StaticUrl", "http://a/"},
        {"Kzt.Probe.StaticUrl = 'x'; Kzt.Probe.StaticUrl = nil; return Kzt.Probe.StaticUrl", "nil"},
        {"local p = Kzt.Probe(); return p.url", "nil"},
        {"local p = Kzt.Probe(); p.url = 'u'; local a = p.url; p.url = nil; return a .. tostring(p.url)", "unil"},
    };
    for (const Case& c : cases) {
        // The cases share the static, and the first two depend on finding it null.
        kzt::Probe::StaticUrl.Reset();
        EXPECT_EQ(Run(c.code), c.expected) << c.code;
    }
    // The host sees the same distinction.
    Run("Kzt.Probe.StaticUrl = ''");
    // An assigned empty string is empty yet not null, so host code has to ask IsNull to learn
    // whether a value was set.
    EXPECT_FALSE(kzt::Probe::StaticUrl.IsNull());
    EXPECT_TRUE(kzt::Probe::StaticUrl.empty());
    Run("Kzt.Probe.StaticUrl = nil");
    EXPECT_TRUE(kzt::Probe::StaticUrl.IsNull());
    // Assigning from the host, even after a null, makes the value present again for scripts.
    kzt::Probe::StaticUrl = std::string("from host");
    EXPECT_EQ(Run("return Kzt.Probe.StaticUrl"), "from host");
    kzt::Probe::StaticUrl.clear();  // back to none, the default
    EXPECT_EQ(Run("return Kzt.Probe.StaticUrl"), "nil");
}

TEST_F(LuaMembersTest, DictionaryAddTakesNewKeysOnly) {
    // Dic keeps its entries between Run calls, which is what makes the second Add of 'a' below a
    // duplicate.
    EXPECT_EQ(Run("Kzt.Probe.Dic:Add('a', 1); Kzt.Probe.Dic:Add('b', 2); return Kzt.Probe.Dic.Count"), "2");
    EXPECT_EQ(kzt::Probe::Dic.at("b"), 2);
    // Add on an existing key raises an error instead of overwriting the value.
    EXPECT_NE(ErrorOf("Kzt.Probe.Dic:Add('a', 5)").find("already there"), std::string::npos)
        << ErrorOf("Kzt.Probe.Dic:Add('a', 5)");
    EXPECT_EQ(kzt::Probe::Dic.at("a"), 1);  // the first value stays
}

}  // namespace
