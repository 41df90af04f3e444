#pragma once
// A multi-key sort over host objects by member names, and an integer heap sort. Keys: "level"
// (ascending), "!power" (descending), "#name" (Chinese-culture text order ignoring punctuation),
// "!info.id" (the member id of the element's field info). Elements that are none go to the end in
// their input order. The sort keeps its keys in static fields: one sort at a time, main thread only.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct lua_State;

namespace kz9 {

// One member's value as the sort compares it; anything but booleans, integers (enumerations too)
// and texts is None and compares equal.
struct SortValue {
    enum class Kind { None, Bool, Int, Text } kind = Kind::None;
    std::int64_t number = 0;
    std::string text;
};

// Reads `member` of the value at `idx` (a host object, or a Lua table): a public field when the type
// has one of that name, else a property (fieldOnly: fields alone). The one place that knows where
// members are described.
SortValue ReadSortMember(lua_State* L, int idx, std::string_view member, bool fieldOnly = false);

struct SortUtil {
    static inline std::vector<std::string> _args;
    static inline int _index = 0;

    // The script-visible Sort: (list, keys) sorts in place and returns the list; (a, b) compares by
    // _args; (a, b, key) by one key; (int a, int b, bool isDesc) compares integers.
    static int LuaSort(lua_State* L);
    static int LuaMakeHeap(lua_State* L);
    static int LuaHeapSort(lua_State* L);

    static int Sort(std::int64_t a, std::int64_t b, bool isDesc);
    // Text order: culturally ("zh-cn", punctuation and symbols ignored) or by code points.
    static int CompareText(const std::string& a, const std::string& b, bool cultural);
    static void MakeHeap(std::vector<int>& arr, int index, int length);
    static void HeapSort(std::vector<int>& arr);
    static void TestHeap();
};

}  // namespace kz9
