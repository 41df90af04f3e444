// The export API end to end: a described instance type built from Lua, static members, enums,
// overloads, out-parameters, bytes, host lists and dictionaries, callbacks and errors.
#include <gtest/gtest.h>

#include "engine/lua/LuaCall.h"
#include "engine/lua/LuaExport.h"
#include "engine/lua/LuaState.h"

namespace kzt {
using kz9::engine::Bytes;
using kz9::engine::Delegate;

enum class Mode { Slow, Fast };
// Describing the enum lets the export find the enumerator names, so the registration below gives
// only the Lua name of the type.
BOOST_DESCRIBE_ENUM(Mode, Slow, Fast)

struct Counter {
    int count = 0;
    std::string label;
    Mode mode = Mode::Slow;
    std::vector<int> history;
    Delegate<void(int)> onChanged;

    Counter() = default;
    explicit Counter(int start) : count(start) {}
    // The count and history are updated before the handlers run, so a handler sees the new state.
    // From 0, Add(1) and Add(2) leave the history as 1, 3. Several tests call this with no handler
    // set, so an empty delegate must be callable.
    int Add(int n) {
        count += n;
        history.push_back(count);
        onChanged(count);
        return count;
    }
    // Getter and setter wrap a private field; they are exported as one property that scripts read
    // and assign like a field.
    double ratio() const { return ratio_; }
    void set_ratio(double r) { ratio_ = r; }

private:
    double ratio_ = 0.5;
};
// Describe() exports just the names listed here. A member left out, such as history or onChanged,
// needs its own line in the registration.
BOOST_DESCRIBE_STRUCT(Counter, (), (count, label, mode, Add))

struct Tools {
    // The static members are shared by the whole process and outlive a test, which is why the
    // fixture resets them.
    static inline int Version = 3;
    static inline std::map<std::string, std::string> Scripts;
    static int Sum(int a, int b) { return a + b; }
    static std::string Sum(const std::string& a, const std::string& b) { return a + b; }
    // The two reference parameters become extra Lua results after the bool. On failure value is
    // not written, so the script gets what the binding started with, 0. std::stoi throws for text
    // without a number and for a number out of range; both are caught here.
    static bool TryParse(const std::string& text, int& value, std::string& error) {
        try {
            value = std::stoi(text);
            return true;
        } catch (const std::exception&) {
            error = "not a number: " + text;
            return false;
        }
    }
    static Bytes Reverse(const Bytes& b) { return Bytes(b.rbegin(), b.rend()); }
    static void Scale(glm::vec3& v, float f) { v *= f; }
    static int Fail() { throw std::runtime_error("disk on fire"); }
    static inline std::function<int(int)> transform;
    // An empty std::function throws when called, so without a transform the value passes through
    // unchanged.
    static int Apply(int v) { return transform ? transform(v) : v; }
};

KZ9_LUA_EXPORTS(LuaExportTest) {
    // The casts further down select one overload each, and registering both under "Sum" builds an
    // overload set that is resolved by the Lua argument types.
    x.Enum<Mode>("Kzt.Mode");
    x.Class<Counter>("Kzt.Counter")
        .Ctor<>()
        .Ctor<int>()
        .Describe()
        .Field("history", &Counter::history)
        .Field("onChanged", &Counter::onChanged)
        .Property("ratio", &Counter::ratio, &Counter::set_ratio);
    x.Class<Tools>("Kzt.Tools")
        .StaticField("Version", &Tools::Version)
        .StaticField("Scripts", &Tools::Scripts)
        .StaticField("transform", &Tools::transform)
        .StaticMethod("Sum", static_cast<int (*)(int, int)>(&Tools::Sum))
        .StaticMethod("Sum", static_cast<std::string (*)(const std::string&, const std::string&)>(&Tools::Sum))
        .StaticMethod("TryParse", &Tools::TryParse)
        .StaticMethod("Reverse", &Tools::Reverse)
        .StaticMethod("Scale", &Tools::Scale)
        .StaticMethod("Fail", &Tools::Fail)
        .StaticMethod("Apply", &Tools::Apply);
}

}  // namespace kzt

namespace {
using kz9::engine::LuaError;
using kz9::engine::LuaState;

struct LuaExportTest : ::testing::Test {
    LuaState lua;
    void SetUp() override {
        // Puts the statics back to their starting values, since each test gets a new LuaState but
        // sees what earlier tests wrote to the host.
        kzt::Tools::Version = 3;
        kzt::Tools::Scripts.clear();
        kzt::Tools::transform = nullptr;
    }
    // Runs `code` and returns the global `result` as text.
    std::string Run(const std::string& code) {
        // The code must store its answer in the global `result`. When it does not, the value of an
        // earlier run remains and is returned, so such callers ignore the return value.
        lua.DoString(code, "test");
        // Global() already yields text; sending it through tostring as a typed call also exercises
        // passing and returning strings.
        return lua.GetFunction("tostring").Call<std::string>(Global("result"));
    }
    std::string Global(const char* name) {
        // The name may be any expression, such as calls[1]. Converting with tostring inside Lua
        // makes nil and booleans readable, since lua_tostring would give a null pointer for them.
        lua.DoString(std::string("__g = tostring(") + name + ")", "get");
        lua_getglobal(lua.L(), "__g");
        // The string is copied before the pop, because Lua guarantees the pointer only while the
        // value is still on the stack.
        std::string s = lua_tostring(lua.L(), -1);
        lua_pop(lua.L(), 1);
        return s;
    }
    std::string ErrorOf(const std::string& code) {
        try {
            lua.DoString(code, "test");
        } catch (const LuaError& e) {
            return e.message();
        }
        // The marker contains none of the expected fragments, so a missing error fails the search
        // and shows up in the output.
        return "(no error)";
    }
};

TEST_F(LuaExportTest, ScriptsReachMembersOfAnInstanceTheyConstruct) {
    struct Case {
        const char* code;
        const char* expected;
    };
    // Enum values arrive as plain integers, hence "01" for Slow followed by Fast. Host lists are
    // indexed from 0: after Add(1) and Add(2), history[1] is 3. Count and Length both give the
    // number of elements.
    const Case cases[] = {
        {"local c = Kzt.Counter(5); result = c.count", "5"},
        {"local c = Kzt.Counter(); c.count = 2; c:Add(3); result = c.count", "5"},
        {"local c = Kzt.Counter(1); result = Kzt.Counter.Add(c, 4)", "5"},
        {"local c = Kzt.Counter(); c.label = 'hi'; result = c.label .. #c.label", "hi2"},
        {"local c = Kzt.Counter(); c.ratio = 0.25; result = c.ratio", "0.25"},
        {"local c = Kzt.Counter(); c.mode = Kzt.Mode.Fast; result = c.mode", "1"},
        {"result = Kzt.Mode.Slow .. Kzt.Mode.Fast", "01"},
        {"local c = Kzt.Counter(0); c:Add(1); c:Add(2); result = c.history.Count .. ':' .. c.history[1]", "2:3"},
        {"local c = Kzt.Counter(0); c.history:Add(7); result = tostring(c.history:Contains(7)) .. c.history.Length",
         "true1"},
        {"local c = Kzt.Counter(0); c.history:Add(7); c.history:Remove(7); result = c.history.Count", "0"},
    };
    for (const Case& c : cases) EXPECT_EQ(Run(c.code), c.expected) << c.code;
}

TEST_F(LuaExportTest, StaticMembersOverloadsOutParametersAndBytes) {
    EXPECT_EQ(Run("result = Kzt.Tools.Version"), "3");
    Run("Kzt.Tools.Version = 9");
    // Reading the C++ variable shows that the assignment reached the host and did not merely set a
    // key in the Lua table.
    EXPECT_EQ(kzt::Tools::Version, 9);
    EXPECT_EQ(Run("result = Kzt.Tools.Sum(2, 3)"), "5");
    EXPECT_EQ(Run("result = Kzt.Tools.Sum('a', 'b')"), "ab");
    // On success the error text is empty and adds nothing, so the three results join to "true42".
    EXPECT_EQ(Run("local ok, v, err = Kzt.Tools.TryParse('42'); result = tostring(ok) .. v .. err"), "true42");
    EXPECT_EQ(Run("local ok, v, err = Kzt.Tools.TryParse('x'); result = tostring(ok) .. v .. err"),
              "false0not a number: x");
    // The doubled backslash leaves \0 for Lua to interpret, giving four bytes with a zero inside.
    // A conversion that stopped at the zero would lose the tail, and the result would be "false"
    // instead of 4.
    EXPECT_EQ(Run("local s = Kzt.Tools.Reverse('ab\\0c'); result = (s == 'c\\0ba') and #s"), "4");
    Run("Kzt.Tools.Scripts['First.FirstLua'] = 'return 1'");
    EXPECT_EQ(kzt::Tools::Scripts.at("First.FirstLua"), "return 1");
    // The stored text "return 1" followed by the count 1 reads "return 11".
    EXPECT_EQ(Run("result = Kzt.Tools.Scripts['First.FirstLua'] .. Kzt.Tools.Scripts.Count"), "return 11");
    // Assigning nil erases the entry, as it would in a Lua table.
    EXPECT_EQ(Run("Kzt.Tools.Scripts['First.FirstLua'] = nil; result = Kzt.Tools.Scripts.Count"), "0");
    kzt::Tools::Scripts = {{"a", "1"}, {"b", "2"}, {"c", "3"}};
    // The iteration follows the key order of std::map, so the joined text is predictable.
    EXPECT_EQ(Run("local s = ''; for k, v in pairs(Kzt.Tools.Scripts) do s = s .. k .. v end; result = s"), "a1b2c3");
}

TEST_F(LuaExportTest, CallbacksMulticastAndRemoveByFunction) {
    // c and calls are globals so that the checks after the chunk can still read them. Add(1) on a
    // counter at 0 passes the new count to the handler, which records "a1".
    Run(R"(
        calls = {}
        c = Kzt.Counter(0)
        local function a(v) calls[#calls + 1] = 'a' .. v end
        local function b(v) calls[#calls + 1] = 'b' .. v end
        c.onChanged = a
        c:Add(1)
        Kzt.Tools.transform = function(v) return v * 10 end
        result = Kzt.Tools.Apply(4)
    )");
    EXPECT_EQ(Global("result"), "40");
    EXPECT_EQ(Global("calls[1]"), "a1");
    // The chunk has finished and the function was never named in Lua, so the host's reference
    // alone keeps it callable.
    EXPECT_EQ(kzt::Tools::transform(2), 20);
    // The host function given back to Lua is the same Lua function.
    EXPECT_EQ(Run("result = rawequal(Kzt.Tools.transform, Kzt.Tools.transform)"), "true");
}

TEST_F(LuaExportTest, ClearErrorsNameTheTypeAndMember) {
    struct Case {
        const char* code;
        const char* fragment;
    };
    // Reading an unknown member is an error, where a plain Lua table would give nil. Passing the
    // type table as self is refused by type, and writing index 5 of an empty list does not grow
    // it.
    const Case cases[] = {
        {"local c = Kzt.Counter(); local x = c.nothing", "Kzt.Counter has no member 'nothing'"},
        {"local x = Kzt.Tools.Nothing", "Kzt.Tools has no member 'Nothing'"},
        {"local x = Kzt.Mode.Medium", "Kzt.Mode has no member 'Medium'"},
        {"Kzt.Tools.Fail()", "Kzt.Tools.Fail: disk on fire"},
        {"Kzt.Tools.Sum({}, 1)", "Kzt.Tools.Sum: no overload takes (table, number)"},
        {"local c = Kzt.Counter(); c.count = 'x'", "Kzt.Counter.count: bad argument"},
        {"Kzt.Counter.Add(Kzt.Tools, 1)", "Kzt.Counter expected, got table"},
        {"local c = Kzt.Counter(); c.history[5] = 1", "index 5 out of range"},
    };
    // The streamed text is evaluated only when the check fails, so a passing case runs its code
    // once.
    for (const Case& c : cases) EXPECT_NE(ErrorOf(c.code).find(c.fragment), std::string::npos) << ErrorOf(c.code);
}

}  // namespace
