// SortUtil as the scripts use it: keys over fields, properties and a field's member; bool, int,
// long, enum and text values; none elements; the comparisons; the integer heap sort.
#include <gtest/gtest.h>
#include <lua.hpp>
#include <unicode/coll.h>

#include <algorithm>
#include <random>

#include "engine/lua/LuaExport.h"
#include "engine/lua/LuaState.h"
#include "scripting/device/SortUtil.h"
#include "support/EngineTest.h"

namespace kz9::test {
namespace {

enum class SortRank { Low, Mid, High };

struct SortInfo {
    int id = 0;
};

struct SortHero {
    int level = 0;
    std::int64_t power = 0;
    bool vip = false;
    SortRank rank = SortRank::Low;
    std::string name;
    float speed = 0;
    std::shared_ptr<SortInfo> info = std::make_shared<SortInfo>();
    int Score() const { return level * 10 + static_cast<int>(rank); }
};

// Five heroes as a host list; `withNone` puts a none element before each but the first.
std::vector<std::shared_ptr<SortHero>> Heroes(bool withNone) {
    struct Row {
        const char* name;
        int level;
        std::int64_t power;
        bool vip;
        SortRank rank;
        int infoId;
        float speed;
    } rows[] = {
        {"dora", 3, 5000000000LL, false, SortRank::Mid, 40, 1.5f}, {"ann", 5, 200, true, SortRank::Low, 10, 0.5f},
        {"cid", 3, 7000000000LL, true, SortRank::High, 30, 2.5f},  {"bea", 1, 100, false, SortRank::High, 20, 3.5f},
        {"eve", 5, 300, false, SortRank::Mid, 50, 4.5f},
    };
    std::vector<std::shared_ptr<SortHero>> out;
    for (const Row& r : rows) {
        auto h = std::make_shared<SortHero>();
        h->name = r.name;
        h->level = r.level;
        h->power = r.power;
        h->vip = r.vip;
        h->rank = r.rank;
        h->info->id = r.infoId;
        h->speed = r.speed;
        if (withNone && out.size() % 2 == 1) out.push_back(nullptr);
        out.push_back(h);
    }
    return out;
}

KZ9_LUA_EXPORTS(SortUtilTestTypes) {
    x.Enum<SortRank>("Test.SortRank").Value("Low", SortRank::Low).Value("Mid", SortRank::Mid).Value("High", SortRank::High);
    x.Class<SortInfo>("Test.SortInfo").Field("id", &SortInfo::id);
    x.Class<SortHero>("Test.SortHero")
        .Field("level", &SortHero::level)
        .Field("power", &SortHero::power)
        .Field("vip", &SortHero::vip)
        .Field("rank", &SortHero::rank)
        .Field("speed", &SortHero::speed)
        .Field("info", &SortHero::info)
        .Property("name", [](const SortHero& h) { return h.name; })
        .Property("score", &SortHero::Score)
        .StaticMethod("List", [](bool withNone) { return Heroes(withNone); })
        .StaticMethod("Random", [](int seed, int n) {
            std::mt19937 rng(static_cast<unsigned>(seed));
            std::vector<std::shared_ptr<SortHero>> out;
            for (int i = 0; i < n; ++i) {
                if (rng() % 4 == 0) {
                    out.push_back(nullptr);
                    continue;
                }
                out.push_back(std::make_shared<SortHero>());
                out.back()->level = static_cast<int>(rng() % 10);
            }
            return out;
        });
}

class SortUtilTest : public EngineTest {
protected:
    // Runs `code` with `list` bound to the host list, and gives back the global `out`.
    std::string Run(const std::string& code) {
        lua.DoString(code, "sort");
        lua_getglobal(lua.L(), "out");
        std::string s = lua_isstring(lua.L(), -1) ? lua_tostring(lua.L(), -1) : "<not a string>";
        lua_pop(lua.L(), 1);
        return s;
    }
    static std::string Names(const std::string& listExpr) {
        return "local t = {} for i = 0, " + listExpr + ".Count - 1 do local h = " + listExpr +
               "[i] t[#t + 1] = h and h.name or 'none' end out = table.concat(t, ' ')";
    }
    engine::LuaState lua;
};

TEST_F(SortUtilTest, KeysOrderTheListByFieldsPropertiesAndAFieldsMember) {
    struct Case {
        std::string keys;
        std::string order;
    } cases[] = {
        {"'level'", "bea dora cid ann eve"},       // int field, ties keep their order
        {"'!level'", "ann eve dora cid bea"},
        {"'!level', 'name'", "ann eve cid dora bea"},  // descending level, then the name ordinally
        {"'power'", "bea ann eve dora cid"},       // long field beyond 32 bits
        {"'!power'", "cid dora eve ann bea"},
        {"'vip', 'name'", "bea dora eve ann cid"},  // bool: false before true
        {"'rank', '!name'", "ann eve dora cid bea"},  // enum field
        {"'name'", "ann bea cid dora eve"},        // text property, ordinal
        {"'!info.id'", "eve dora cid bea ann"},    // a member of a field's value
        {"'score'", "bea dora cid ann eve"},       // int property
        {"'speed', 'name'", "ann bea cid dora eve"},  // floats count as equal: the next key decides
        {"'nosuch', '!name'", "eve dora cid bea ann"},  // a missing member counts as equal
        {"", "dora ann cid bea eve"},              // no keys: unchanged
    };
    for (const Case& c : cases) {
        std::string got = Run("local list = Test.SortHero.List(false)\n"
                              "local same = SortUtil.Sort(list, {" + c.keys + "}) == list\n" +
                              Names("list") + " .. (same and '' or ' (another list)')");
        EXPECT_EQ(got, c.order) << "keys " << c.keys;
    }
}

TEST_F(SortUtilTest, LuaTablesAndAbsentInputsSortOrComeBackUnchanged) {
    EXPECT_EQ(Run("local list = {} for i = 0, 4 do list[#list + 1] = Test.SortHero.List(false)[i] end\n"
                  "SortUtil.Sort(list, {'!level', 'name'})\n"
                  "local t = {} for _, h in ipairs(list) do t[#t + 1] = h.name end out = table.concat(t, ' ')"),
              "ann eve cid dora bea");
    EXPECT_EQ(Run("out = tostring(SortUtil.Sort(nil, {'level'})) .. ' ' .. #SortUtil.Sort({}, {'level'})"), "nil 0");
    EXPECT_EQ(Run("local list = Test.SortHero.List(false) SortUtil.Sort(list, nil) " + Names("list")),
              "dora ann cid bea eve");
    // Plain tables as elements: their fields are read by name.
    EXPECT_EQ(Run("local list = {{n='b', v=2}, {n='a', v=2}, {n='c', v=1}}\n"
                  "SortUtil.Sort(list, {'v', 'n'})\n"
                  "out = list[1].n .. list[2].n .. list[3].n"),
              "cab");
}

TEST_F(SortUtilTest, NoneElementsGoToTheEndInTheirInputOrder) {
    EXPECT_EQ(Run("local list = Test.SortHero.List(true) SortUtil.Sort(list, {'name'}) " + Names("list")),
              "ann bea cid dora eve none none none none");
    // Random lists with none elements keep the rest in order (a none that compared equal to
    // everything used to scramble them).
    EXPECT_EQ(Run(R"(
        out = 'ok'
        for seed = 1, 200 do
            local list = Test.SortHero.Random(seed, 40)
            SortUtil.Sort(list, {'level'})
            local last, seenNone = -1, false
            for i = 0, list.Count - 1 do
                local h = list[i]
                if h == nil then seenNone = true
                elseif seenNone or h.level < last then out = 'out of order, seed ' .. seed break
                else last = h.level end
            end
        end)"),
              "ok");
}

TEST_F(SortUtilTest, ChineseCultureOrderFollowsIcuAndIgnoresPunctuation) {
    const std::vector<std::string> names = {"张伟", "李娜", "王芳", "赵敏", "阿强", "《白起》", "陈静"};
    UErrorCode err = U_ZERO_ERROR;
    std::unique_ptr<icu::Collator> zh(icu::Collator::createInstance(icu::Locale("zh", "CN"), err));
    zh->setAttribute(UCOL_ALTERNATE_HANDLING, UCOL_SHIFTED, err);
    ASSERT_TRUE(U_SUCCESS(err));
    std::vector<std::string> want = names;
    std::stable_sort(want.begin(), want.end(), [&](const std::string& a, const std::string& b) {
        UErrorCode e = U_ZERO_ERROR;
        return zh->compareUTF8(a, b, e) == UCOL_LESS;
    });
    // Pinyin order: a (阿), bai (白, its brackets ignored), chen, li, wang, zhang, zhao.
    EXPECT_EQ(want, (std::vector<std::string>{"阿强", "《白起》", "陈静", "李娜", "王芳", "张伟", "赵敏"}));
    std::string code = "local list = {";
    for (auto& n : names) code += "{name='" + n + "'},";
    code += "} SortUtil.Sort(list, {'#name'}) local t = {} for _, h in ipairs(list) do t[#t + 1] = h.name end out = table.concat(t, ' ')";
    std::string joined;
    for (auto& n : want) joined += (joined.empty() ? "" : " ") + n;
    EXPECT_EQ(Run(code), joined);
    EXPECT_EQ(SortUtil::CompareText("a,b", "ab", true), 0);   // punctuation ignored
    EXPECT_EQ(SortUtil::CompareText("a,b", "ab", false), -1);  // ordinal: ',' < 'b'
    EXPECT_EQ(SortUtil::CompareText("B", "a", false), -1);     // ordinal by code point
}

TEST_F(SortUtilTest, ComparisonsByKeysAndIntegers) {
    struct Case {
        std::string call;
        int result;
    } cases[] = {
        {"SortUtil.Sort(a, b, 'level')", 1},     // a: level 3, b: level 1
        {"SortUtil.Sort(a, b, '!level')", -1},
        {"SortUtil.Sort(a, nil, 'level')", 0},   // a none side compares equal
        {"SortUtil.Sort(a, c, 'level')", 0},     // equal levels
        {"SortUtil.Sort(a, c, '#name')", 1},     // dora after cid
        {"SortUtil.Sort(1, 2, false)", -1},
        {"SortUtil.Sort(2, 1, false)", 1},
        {"SortUtil.Sort(2, 2, true)", 0},
        {"SortUtil.Sort(1, 2, true)", 1},
        {"SortUtil.Sort(5000000000, 4000000000, false)", 1},
    };
    for (const Case& c : cases) {
        lua.DoString("local l = Test.SortHero.List(false) a, b, c = l[0], l[3], l[2]");
        EXPECT_EQ(Run("out = tostring(" + c.call + ")"), std::to_string(c.result)) << c.call;
    }
    // (a, b) compares by the keys of the last sort, lexicographically, and resets _index.
    Run("SortUtil.Sort(Test.SortHero.List(false), {'level', '!name'})");
    EXPECT_EQ(Run("out = tostring(SortUtil.Sort(a, c))"), "-1");  // same level, dora before cid descending
    EXPECT_EQ(SortUtil::_index, 0);
    EXPECT_EQ(SortUtil::_args, (std::vector<std::string>{"level", "!name"}));
}

TEST_F(SortUtilTest, HeapSortEndsDescending) {
    EXPECT_EQ(Run("local a = {3, 1, 2} SortUtil.HeapSort(a) out = table.concat(a, ',')"), "3,2,1");
    std::mt19937 rng(3);
    std::vector<int> v(200);
    for (int& x : v) x = static_cast<int>(rng() % 1000);
    std::vector<int> want = v;
    std::sort(want.rbegin(), want.rend());
    SortUtil::HeapSort(v);
    EXPECT_EQ(v, want);
    std::vector<int> empty;
    SortUtil::HeapSort(empty);
    // MakeHeap sifts one element down within the first `length`; out-of-range arguments do nothing.
    std::vector<int> h{9, 1, 2, 0};
    SortUtil::MakeHeap(h, 0, 3);
    EXPECT_EQ(h, (std::vector<int>{1, 9, 2, 0}));
    SortUtil::MakeHeap(h, -1, 4);
    SortUtil::MakeHeap(h, 0, 99);  // the length is capped at the array's
    EXPECT_EQ(h, (std::vector<int>{1, 9, 2, 0}));
    SortUtil::TestHeap();
    auto lines = engine::Console::Lines(engine::LogChannel::Error);
    ASSERT_EQ(lines.size(), 1u);
    std::vector<int> logged;
    for (std::size_t s = 0, p; (p = lines[0].text.find(',', s)) != std::string::npos; s = p + 1)
        logged.push_back(std::stoi(lines[0].text.substr(s, p - s)));
    EXPECT_EQ(logged.size(), 100u);
    EXPECT_TRUE(std::is_sorted(logged.rbegin(), logged.rend()));
}

}  // namespace
}  // namespace kz9::test
