/*
 * Sorts script lists by textual keys, compares two elements by the same keys, and heap-sorts
 * integer arrays. LuaSort picks the form from the argument count and types. For a list, SortList
 * parses the keys, reads each element's values once, sorts indices and writes the elements back in
 * place. It also leaves its keys in the static _args, and a later two-argument Sort(a, b) compares
 * by them, so that form depends on an earlier list sort or on scripts filling _args.
 */
#include "scripting/device/SortUtil.h"

#include <unicode/coll.h>

#include <algorithm>
#include <memory>
#include <numeric>
#include <random>

#include "engine/console/Console.h"
#include "engine/lua/LuaStack.h"

namespace kz9 {
namespace {
using namespace engine::luab;

// A key taken apart once: "!#info.name" is descending, cultural, field info, member name.
struct Key {
    bool desc = false;
    bool cultural = false;
    std::string field;   // empty: the member is read from the element itself
    std::string member;
};

// Each mark found removes the first character, so the marks must lead the key, with '!' before
// '#'. The split is at the first dot: "info.a.b" reads member "a.b" of field "info".
Key ParseKey(std::string k) {
    Key key;
    if (k.find('!') != std::string::npos) key.desc = true, k.erase(0, 1);
    if (k.find('#') != std::string::npos) key.cultural = true, k.erase(0, 1);
    auto dot = k.find('.');
    if (dot != std::string::npos) {
        key.field = k.substr(0, dot);
        key.member = k.substr(dot + 1);
    } else {
        key.member = std::move(k);
    }
    return key;
}

const Member* FindData(const TypeInfo* t, std::string_view name, MemberKind kind) {
    // Goes from the type itself up through its bases, so a member of a derived type hides one of
    // the same name further up.
    for (; t; t = t->base)
        for (auto& m : t->members)
            if (m->kind == kind && m->name == name) return m.get();
    return nullptr;
}

SortValue FromTop(lua_State* L) {
    SortValue v;
    switch (lua_type(L, -1)) {
    case LUA_TBOOLEAN:
        v.kind = SortValue::Kind::Bool;
        v.number = lua_toboolean(L, -1);
        break;
    case LUA_TNUMBER:
        // Only Lua's integer subtype sets a kind here. A float, even 3.0, leaves v as a default
        // SortValue, as nil or a table does.
        if (lua_isinteger(L, -1)) {
            v.kind = SortValue::Kind::Int;
            v.number = lua_tointeger(L, -1);
        }
        break;
    case LUA_TSTRING: {
        std::size_t n = 0;
        const char* s = lua_tolstring(L, -1, &n);
        v.kind = SortValue::Kind::Text;
        v.text.assign(s, n);
        break;
    }
    default: break;
    }
    return v;
}

// Pushes the member (nil when there is none).
void PushMember(lua_State* L, int idx, std::string_view member, bool fieldOnly) {
    // A relative index such as -1 would point elsewhere after the pushes below, so it is made
    // absolute first.
    idx = lua_absindex(L, idx);
    if (lua_istable(L, idx)) {
        lua_pushlstring(L, member.data(), member.size());
        // lua_gettable honours __index, so members that a table inherits through its metatable are
        // found too.
        lua_gettable(L, idx);
        return;
    }
    BoxHeader* box = ToBox(L, idx);
    if (!box || box->kind == BoxKind::List || box->kind == BoxKind::Dictionary || box->kind == BoxKind::Function) {
        lua_pushnil(L);
        return;
    }
    const Member* m = FindData(box->type, member, MemberKind::Field);
    // A field wins over a property of the same name. With fieldOnly set properties are not tried,
    // which is how ReadKey looks up the part before the dot.
    if (!m && !fieldOnly) m = FindData(box->type, member, MemberKind::Property);
    if (!m) {
        lua_pushnil(L);
        return;
    }
    m->accessor->Get(L, idx);
}

SortValue ReadKey(lua_State* L, int idx, const Key& key) {
    idx = lua_absindex(L, idx);
    if (key.field.empty()) return ReadSortMember(L, idx, key.member);
    PushMember(L, idx, key.field, true);
    // An element whose intermediate field is nil yields an empty value instead of an attempt to
    // read a member of nil.
    SortValue v = lua_isnil(L, -1) ? SortValue{} : ReadSortMember(L, -1, key.member);
    lua_pop(L, 1);
    return v;
}

int CompareValues(const SortValue& a, const SortValue& b, const Key& key) {
    // Values of different kinds, or without a kind, count as equal, so the next key decides, or
    // the original order in a list sort. Booleans compare as 0 and 1, which puts false before
    // true.
    if (a.kind != b.kind || a.kind == SortValue::Kind::None) return 0;
    int c = 0;
    if (a.kind == SortValue::Kind::Text) c = SortUtil::CompareText(a.text, b.text, key.cultural);
    else c = a.number < b.number ? -1 : (a.number > b.number ? 1 : 0);
    return key.desc ? -c : c;
}

int CompareOneKey(lua_State* L, int a, int b, const std::string& k) {
    if (lua_isnoneornil(L, a) || lua_isnoneornil(L, b)) return 0;
    Key key = ParseKey(k);
    return CompareValues(ReadKey(L, a, key), ReadKey(L, b, key), key);
}

std::vector<std::string> ReadStrings(lua_State* L, int idx) {
    if (lua_isnoneornil(L, idx)) return {};
    if (auto* v = Stack<std::vector<std::string>>::Ptr(L, idx)) return *v;
    if (!lua_istable(L, idx)) throw BindError("keys must be an array of strings");
    return Stack<std::vector<std::string>>::Get(L, idx);
}

ContainerBox* ListBox(lua_State* L, int idx) {
    BoxHeader* h = ToBox(L, idx);
    return h && h->kind == BoxKind::List ? static_cast<ContainerBox*>(h) : nullptr;
}

// (list, keys) as opposed to (a, b): a host list, or a table whose keys argument is absent, a host
// list of strings, or an array of strings.
bool IsListCall(lua_State* L) {
    if (ListBox(L, 1)) return true;
    // A nil list is let through as well; SortList sees length 0 and, with valid or absent keys,
    // hands nil back.
    if (!lua_istable(L, 1) && !lua_isnil(L, 1)) return false;
    if (lua_isnoneornil(L, 2) || ListBox(L, 2)) return true;
    if (!lua_istable(L, 2)) return false;
    lua_rawgeti(L, 2, 1);
    // An empty keys table has nil at position 1 and so counts as a keys argument.
    bool keys = lua_isnil(L, -1) || lua_type(L, -1) == LUA_TSTRING;
    lua_pop(L, 1);
    return keys;
}

int SortList(lua_State* L) {
    // Pads or trims the stack to two slots, so that the scratch table created below is sure to
    // land at index 3.
    lua_settop(L, 2);
    ContainerBox* box = ListBox(L, 1);
    const std::size_t n = box ? box->ops->Size(box->ptr) : (lua_istable(L, 1) ? lua_rawlen(L, 1) : 0);
    std::vector<std::string> args = ReadStrings(L, 2);
    if (n == 0 || args.empty()) {
        lua_pushvalue(L, 1);  // the input, unchanged
        return 1;
    }
    // Kept for later Sort(a, b) calls. The early return above leaves the keys of the previous sort
    // in place.
    SortUtil::_args = args;
    SortUtil::_index = 0;
    std::vector<Key> keys;
    for (auto& a : args) keys.push_back(ParseKey(a));

    // Elements into a scratch table (3), each element's key values read once.
    lua_createtable(L, static_cast<int>(n), 0);
    std::vector<std::vector<SortValue>> values(n);
    std::vector<std::size_t> present, absent;
    for (std::size_t i = 0; i < n; ++i) {
        if (box) box->ops->PushAt(L, box->ptr, i, box->hold);
        else lua_rawgeti(L, 1, static_cast<lua_Integer>(i + 1));
        // Nil elements are set apart and never compared; their entries in values stay empty.
        if (lua_isnil(L, -1)) {
            absent.push_back(i);
        } else {
            present.push_back(i);
            for (const Key& k : keys) values[i].push_back(ReadKey(L, -1, k));
        }
        lua_rawseti(L, 3, static_cast<lua_Integer>(i + 1));
    }
    // The first key that differs decides. Elements equal on every key keep their input order
    // because the sort is stable.
    std::stable_sort(present.begin(), present.end(), [&](std::size_t a, std::size_t b) {
        for (std::size_t k = 0; k < keys.size(); ++k)
            if (int c = CompareValues(values[a][k], values[b][k], keys[k])) return c < 0;
        return false;
    });
    // Nil elements go last, whatever the direction of the keys.
    present.insert(present.end(), absent.begin(), absent.end());
    for (std::size_t i = 0; i < n; ++i) {
        // Reads from the scratch copy, since writing straight within the list would overwrite
        // elements not yet moved. If present is {2, 0, 1}, the first slot receives the old third
        // element.
        lua_rawgeti(L, 3, static_cast<lua_Integer>(present[i] + 1));
        if (box) box->ops->SetAt(L, box->ptr, i, lua_gettop(L));
        lua_pop(L, 1);
        if (!box) {
            lua_rawgeti(L, 3, static_cast<lua_Integer>(present[i] + 1));
            lua_rawseti(L, 1, static_cast<lua_Integer>(i + 1));
        }
    }
    lua_settop(L, 1);
    return 1;
}

// Integer arrays from scripts: a host List<int> (changed in place) or a table (written back).
template <class F>
int WithInts(lua_State* L, F&& work) {
    // A host list is changed directly. A table is copied, worked on and written back only after
    // work has returned, so a throw before that leaves the table untouched.
    if (auto* v = Stack<std::vector<int>>::Ptr(L, 1)) {
        work(*v);
        return 0;
    }
    if (!lua_istable(L, 1)) throw BindError("expects an array of integers");
    std::vector<int> arr = Stack<std::vector<int>>::Get(L, 1);
    work(arr);
    for (std::size_t i = 0; i < arr.size(); ++i) {
        lua_pushinteger(L, arr[i]);
        lua_rawseti(L, 1, static_cast<lua_Integer>(i + 1));
    }
    return 0;
}

}  // namespace

SortValue ReadSortMember(lua_State* L, int idx, std::string_view member, bool fieldOnly) {
    PushMember(L, idx, member, fieldOnly);
    SortValue v = FromTop(L);
    lua_pop(L, 1);
    return v;
}

int SortUtil::LuaSort(lua_State* L) {
    int n = lua_gettop(L);
    // Tested before the string form, so two numbers with any third argument land here, and that
    // argument counts as a Lua truth value: Sort(3, 5, true) gives 1.
    if (n == 3 && lua_type(L, 1) == LUA_TNUMBER && lua_type(L, 2) == LUA_TNUMBER) {
        lua_pushinteger(L, Sort(Stack<std::int64_t>::Get(L, 1), Stack<std::int64_t>::Get(L, 2), lua_toboolean(L, 3)));
        return 1;
    }
    if (n == 3 && lua_type(L, 3) == LUA_TSTRING) {
        lua_pushinteger(L, CompareOneKey(L, 1, 2, lua_tostring(L, 3)));
        return 1;
    }
    if (n <= 2 && IsListCall(L)) return SortList(L);
    if (n == 2) {
        // Lexicographic over _args from _index on; _index is back at 0 afterwards.
        int c = 0;
        // A negative _index is raised to 0, because cast to size_t it would be huge and skip every
        // key.
        for (std::size_t i = static_cast<std::size_t>(std::max(_index, 0)); i < _args.size() && c == 0; ++i)
            c = CompareOneKey(L, 1, 2, _args[i]);
        _index = 0;
        lua_pushinteger(L, c);
        return 1;
    }
    throw BindError("Sort expects (list, keys), (a, b), (a, b, key) or (int, int, bool)");
}

int SortUtil::LuaMakeHeap(lua_State* L) {
    // The index counts from 0 even for a Lua table: 0 means the element at t[1].
    int index = static_cast<int>(luaL_checkinteger(L, 2)), length = static_cast<int>(luaL_checkinteger(L, 3));
    return WithInts(L, [&](std::vector<int>& a) { MakeHeap(a, index, length); });
}

int SortUtil::LuaHeapSort(lua_State* L) {
    return WithInts(L, [](std::vector<int>& a) { HeapSort(a); });
}

int SortUtil::Sort(std::int64_t a, std::int64_t b, bool isDesc) {
    int c = a < b ? -1 : (a > b ? 1 : 0);
    return isDesc ? -c : c;
}

int SortUtil::CompareText(const std::string& a, const std::string& b, bool cultural) {
    if (!cultural) {
        int c = a.compare(b);  // UTF-8 bytes: code point order
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    // Built on the first cultural comparison and kept for the process. If creation fails the
    // pointer stays null, and each cultural comparison falls back to byte order.
    static std::unique_ptr<icu::Collator> collator = [] {
        UErrorCode err = U_ZERO_ERROR;
        std::unique_ptr<icu::Collator> c(icu::Collator::createInstance(icu::Locale("zh", "CN"), err));
        if (U_FAILURE(err)) return std::unique_ptr<icu::Collator>();
        // Spaces, punctuation and symbols are ignored.
        c->setAttribute(UCOL_ALTERNATE_HANDLING, UCOL_SHIFTED, err);
        // Extends the ignored characters from spaces and punctuation to symbols. With the
        // collator's default strength, "a-b" and "ab" then compare as equal.
        c->setMaxVariable(UCOL_REORDER_CODE_SYMBOL, err);
        return c;
    }();
    if (!collator) return CompareText(a, b, false);
    UErrorCode err = U_ZERO_ERROR;
    UCollationResult r = collator->compareUTF8(a, b, err);
    if (U_FAILURE(err)) return CompareText(a, b, false);
    return r == UCOL_LESS ? -1 : (r == UCOL_GREATER ? 1 : 0);
}

// Sifts arr[index] down until neither child is smaller, which makes a min-heap. For {5, 2, 3} from
// index 0, the smaller child 2 moves up, giving {2, 5, 3}, and index 1 has no child below length
// 3. An index outside the range changes nothing, and length is cut to the array's size.
void SortUtil::MakeHeap(std::vector<int>& arr, int index, int length) {
    length = std::min(length, static_cast<int>(arr.size()));
    while (index >= 0 && index < length) {
        int child = 2 * index + 1;
        if (child >= length) break;
        if (child + 1 < length && arr[child + 1] < arr[child]) ++child;
        if (!(arr[child] < arr[index])) break;
        std::swap(arr[child], arr[index]);
        index = child;
    }
}

// The result is in descending order, because each round moves the smallest remaining value to the
// end: {3, 1, 2} becomes the heap {1, 3, 2} and ends as {3, 2, 1}.
void SortUtil::HeapSort(std::vector<int>& arr) {
    const int n = static_cast<int>(arr.size());
    // Starts at the last element that has a child, index 1 for n = 5. With n of 0 or 1 both loops
    // are skipped.
    for (int i = n / 2 - 1; i >= 0; --i) MakeHeap(arr, i, n);
    for (int end = n - 1; end > 0; --end) {
        std::swap(arr[0], arr[end]);
        MakeHeap(arr, 0, end);
    }
}

// Sorts 100 random values from 0 to 99 and prints them for checking by eye; no result is returned
// or tested.
void SortUtil::TestHeap() {
    std::mt19937 rng(std::random_device{}());
    std::uniform_int_distribution<int> d(0, 99);
    std::vector<int> arr(100);
    for (int& v : arr) v = d(rng);
    HeapSort(arr);
    std::string line;
    for (int v : arr) line += std::to_string(v) + ",";
    engine::Console::Error(line);
}

}  // namespace kz9
