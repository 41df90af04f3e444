// The binding layer's run-time side: boxes, metatables, member dispatch and the installation of
// every export into a Lua state.
#include <algorithm>
#include <cstring>

#include "engine/core/Object.h"
#include "engine/lua/LuaExport.h"
#include "engine/lua/LuaInternal.h"

namespace kz9::engine::luab {
namespace {

// The registry slots are keyed by the addresses of these four chars, which are unique in the
// process and cannot clash with string keys; their contents are not read.
char kObjectsKey;   // weak-valued cache: object address -> its userdata
char kListMeta;
char kDictMeta;
char kHostFnMeta;

// Works only in closures built with the type as their second upvalue. CtorThunk, MemberThunk and
// RawThunk carry a single upvalue, the Member*, so they must not call this or RaiseNoMember.
const TypeInfo* UpType(lua_State* L) {
    return static_cast<const TypeInfo*>(lua_touserdata(L, lua_upvalueindex(2)));
}

// Lua owns the userdata's memory, so the destructor is called by hand and nothing is freed here.
// It is what lets go of the box's `hold`. One finalizer serves object and container metatables,
// hence the switch on kind.
int BoxGc(lua_State* L) {
    BoxHeader* h = ToBox(L, 1);
    if (!h) return 0;
    switch (h->kind) {
        case BoxKind::Object: static_cast<ObjectBox*>(h)->~ObjectBox(); break;
        case BoxKind::List:
        case BoxKind::Dictionary: static_cast<ContainerBox*>(h)->~ContainerBox(); break;
        default: break;
    }
    h->magic = 0;
    return 0;
}

// The userdata begins with one owning pointer. It may still be null, as NewHostFunctionUserdata
// zeroes the block before the caller fills it, and deleting null does nothing.
int HostFnGc(lua_State* L) {
    auto** p = static_cast<HostFunctionBox**>(lua_touserdata(L, 1));
    delete *p;
    *p = nullptr;
    return 0;
}

std::string KeyText(lua_State* L, int idx) {
    if (lua_type(L, idx) == LUA_TSTRING) return lua_tostring(L, idx);
    if (lua_type(L, idx) == LUA_TNUMBER) {
        // lua_tostring turns a number into a string in its own stack slot, so the conversion is
        // done on a copy and the caller's key keeps its type. Key 5 gives "5", while key true
        // gives "(boolean)".
        lua_pushvalue(L, idx);
        std::string s = lua_tostring(L, -1);
        lua_pop(L, 1);
        return s;
    }
    return std::string("(") + luaL_typename(L, idx) + ")";
}

// Raises directly, for code that runs outside ProtectedCall. The text is pushed by length and not
// used as a format, so a '%' in a script's key does no harm. Since lua_error throws, the callers'
// temporary strings are destroyed on the way out.
[[noreturn]] void Raise(lua_State* L, const std::string& msg) {
    lua_pushlstring(L, msg.data(), msg.size());
    lua_error(L);
    throw;  // not reached: lua_error throws
}

// ---- instance members ----
[[noreturn]] void RaiseNoMember(lua_State* L) {
    Raise(L, UpType(L)->name + " has no member '" + KeyText(L, 2) + "'");
}

// Needs a member that has an accessor, so call it after the lookup has given a light userdata, not
// a function.
void CheckWritable(lua_State* L, const Member* m) {
    if (m->accessor->ReadOnly()) Raise(L, m->fullName + " is read-only");
}

// A member's getter and setter run behind the protected call that turns C++ errors into Lua errors;
// the object (or type table) is at index 1.
int GetMember(lua_State* L, Member* m) {
    // ProtectedCall takes a plain function pointer, so the lambda captures nothing and the member
    // travels as `data`. The accessor must push exactly one value.
    return ProtectedCall(L, m->fullName.c_str(), [](lua_State* L2, void* d) -> int {
        static_cast<Member*>(d)->accessor->Get(L2, 1);
        return 1;
    }, m);
}

// ValueIndex is the stack slot of the new value: 2 after InstanceNewIndex has removed the key, 3
// from StaticNewIndex, which leaves it in place. It is a template argument because the captureless
// lambda could not see a run-time one.
template <int ValueIndex>
int SetMember(lua_State* L, Member* m) {
    return ProtectedCall(L, m->fullName.c_str(), [](lua_State* L2, void* d) -> int {
        static_cast<Member*>(d)->accessor->Set(L2, 1, ValueIndex);
        return 0;
    }, m);
}
// Upvalue 1 maps names to either a ready closure, returned as it is so that obj:F() can call it,
// or a Member* whose value must be read now. An unknown name raises an error instead of giving
// nil, so misspelt members show up at once.
int InstanceIndex(lua_State* L) {
    lua_pushvalue(L, 2);
    int t = lua_rawget(L, lua_upvalueindex(1));
    if (t == LUA_TFUNCTION) return 1;
    if (t == LUA_TLIGHTUSERDATA) {
        auto* m = static_cast<Member*>(lua_touserdata(L, -1));
        const Accessor* a = m->accessor.get();
        // The shortcut runs without ProtectedCall. If it declines, it must leave the stack as it
        // found it, because the pop below is meant to remove just the Member* before the ordinary
        // getter runs.
        if (a->fast && a->fast(L, a)) return 1;  // the value is on top
        lua_pop(L, 1);
        return GetMember(L, m);
    }
    RaiseNoMember(L);
}

// Uses the same kind of name table as InstanceIndex. A function entry means the name exists but is
// a method, which gets its own message; anything else not found is reported as a missing member.
int InstanceNewIndex(lua_State* L) {
    lua_pushvalue(L, 2);
    int t = lua_rawget(L, lua_upvalueindex(1));
    if (t == LUA_TLIGHTUSERDATA) {
        auto* m = static_cast<Member*>(lua_touserdata(L, -1));
        CheckWritable(L, m);
        // Stack is self, key, value, Member*. Cutting it to 3 drops the Member*, and removing slot
        // 2 drops the key, which puts the value at index 2 as SetMember<2> expects.
        lua_settop(L, 3);
        lua_remove(L, 2);  // self, value
        return SetMember<2>(L, m);
    }
    if (t == LUA_TFUNCTION) Raise(L, UpType(L)->name + "." + KeyText(L, 2) + " is a method and cannot be assigned");
    RaiseNoMember(L);
}

int ObjectToString(lua_State* L) {
    BoxHeader* h = ToBox(L, 1);
    if (!h) return 0;
    if (h->kind == BoxKind::Object) {
        auto* box = static_cast<ObjectBox*>(h);
        // The destroyed test comes first so that a stale object is labelled as such. A type
        // without an isDestroyed hook counts as alive.
        if (h->type->isDestroyed && h->type->isDestroyed(box->ptr)) {
            lua_pushfstring(L, "%s (destroyed)", h->type->name.c_str());
            return 1;
        }
        lua_pushfstring(L, "%s: %p", h->type->name.c_str(), box->ptr);
        return 1;
    }
    // Boxes of other kinds print the address of the userdata itself, not of a host object, and may
    // have no type.
    lua_pushfstring(L, "%s: %p", h->type ? h->type->name.c_str() : "value", static_cast<void*>(h));
    return 1;
}

// ---- type tables ----
int StaticIndex(lua_State* L) {
    // Lua calls this only when the type table has no raw entry for the key. Methods are stored
    // there directly, so what arrives here is static fields, static properties and unknown names.
    lua_pushvalue(L, 2);
    if (lua_rawget(L, lua_upvalueindex(1)) == LUA_TLIGHTUSERDATA) {
        auto* m = static_cast<Member*>(lua_touserdata(L, -1));
        lua_pop(L, 1);
        return GetMember(L, m);
    }
    RaiseNoMember(L);
}

int StaticNewIndex(lua_State* L) {
    lua_pushvalue(L, 2);
    if (lua_rawget(L, lua_upvalueindex(1)) == LUA_TLIGHTUSERDATA) {
        auto* m = static_cast<Member*>(lua_touserdata(L, -1));
        CheckWritable(L, m);
        lua_settop(L, 3);
        return SetMember<3>(L, m);
    }
    // Drops the failed lookup so that key and value are on top for the rawset. A raw write is
    // needed, as a normal one would call this handler again. Once stored, the entry is found
    // directly and later assignments bypass this function.
    lua_settop(L, 3);
    lua_rawset(L, 1);  // scripts may add their own entries to a type table
    return 0;
}

// The enum's values are raw entries of its table, so reaching this handler means the name is
// unknown.
int EnumIndex(lua_State* L) {
    RaiseNoMember(L);
}

int NoCtor(lua_State* L) {
    Raise(L, UpType(L)->name + " cannot be constructed from Lua");
}

// Lua's __call passes the called type table as argument 1, so constructor arguments start at 2:
// for T(5, 6) the stack is T, 5, 6 and Dispatch sees two arguments.
int CtorThunk(lua_State* L) {
    auto* m = static_cast<Member*>(lua_touserdata(L, lua_upvalueindex(1)));
    return ProtectedCall(L, m->fullName.c_str(), [](lua_State* L2, void* d) -> int {
        return Dispatch(L2, static_cast<Member*>(d), 2);
    }, m);
}

// Arguments count from 1, so for an instance method the object itself is the first one, whether
// the script wrote obj:F(x) or T.F(obj, x).
int MemberThunk(lua_State* L) {
    auto* m = static_cast<Member*>(lua_touserdata(L, lua_upvalueindex(1)));
    return ProtectedCall(L, m->fullName.c_str(), [](lua_State* L2, void* d) -> int {
        return Dispatch(L2, static_cast<Member*>(d), 1);
    }, m);
}

// A raw function skips overload matching: it gets the whole stack and returns its own number of
// results.
int RawThunk(lua_State* L) {
    auto* m = static_cast<Member*>(lua_touserdata(L, lua_upvalueindex(1)));
    return ProtectedCall(L, m->fullName.c_str(), [](lua_State* L2, void* d) -> int {
        return static_cast<Member*>(d)->raw(L2);
    }, m);
}

// The closure holds a bare Member*, which Lua does not own, so the member must outlive the state.
void PushMemberClosure(lua_State* L, Member* m) {
    lua_pushlightuserdata(L, m);
    lua_pushcclosure(L, m->kind == MemberKind::Raw ? &RawThunk : &MemberThunk, 1);
}

// ---- host lists and dictionaries ----
ContainerBox* CheckContainer(lua_State* L, int idx) {
    // The list methods are ordinary functions that a script can call with any first argument, so
    // the box is verified here. It throws a C++ exception and must therefore run inside
    // ProtectedCall.
    BoxHeader* h = ToBox(L, idx);
    if (!h || (h->kind != BoxKind::List && h->kind != BoxKind::Dictionary))
        throw BindError("a host list expected, got " + KindName(L, idx));
    return static_cast<ContainerBox*>(h);
}

int ListAdd(lua_State* L) {
    return ProtectedCall(L, "List.Add", [](lua_State* L2, void*) -> int {
        ContainerBox* b = CheckContainer(L2, 1);
        b->ops->Add(L2, b->ptr, 2);
        return 0;
    }, nullptr);
}
int ListRemove(lua_State* L) {
    return ProtectedCall(L, "List.Remove", [](lua_State* L2, void*) -> int {
        ContainerBox* b = CheckContainer(L2, 1);
        // Both container kinds share this function: a dictionary removes by string key, a list by
        // value. The script gets the boolean that the operation returned.
        if (b->kind == BoxKind::Dictionary) lua_pushboolean(L2, b->ops->RemoveKey(b->ptr, Stack<std::string>::Get(L2, 2)));
        else lua_pushboolean(L2, b->ops->Remove(L2, b->ptr, 2));
        return 1;
    }, nullptr);
}
int ListContains(lua_State* L) {
    return ProtectedCall(L, "List.Contains", [](lua_State* L2, void*) -> int {
        ContainerBox* b = CheckContainer(L2, 1);
        // For a dictionary the argument is a key, not a value; DictIndex offers this same function
        // as ContainsKey.
        lua_pushboolean(L2, b->ops->Contains(L2, b->ptr, 2));
        return 1;
    }, nullptr);
}
int ListClear(lua_State* L) {
    return ProtectedCall(L, "List.Clear", [](lua_State* L2, void*) -> int {
        ContainerBox* b = CheckContainer(L2, 1);
        b->ops->Clear(b->ptr);
        return 0;
    }, nullptr);
}

// dict:Add(key, value): a new key only, as a dictionary's Add is.
int DictAdd(lua_State* L) {
    return ProtectedCall(L, "Dictionary.Add", [](lua_State* L2, void*) -> int {
        ContainerBox* b = CheckContainer(L2, 1);
        // The type is tested without conversion, so the number 1 is refused instead of becoming
        // the key "1".
        if (lua_type(L2, 2) != LUA_TSTRING) throw BindError("keys are strings");
        // SetKey also serves plain assignment through DictNewIndex, where an existing key is
        // allowed, so Add has to look for the key itself beforehand.
        if (b->ops->Contains(L2, b->ptr, 2))
            throw BindError("an item with the key '" + std::string(lua_tostring(L2, 2)) + "' is already there");
        b->ops->SetKey(L2, b->ptr, lua_tostring(L2, 2), 3);
        return 0;
    }, nullptr);
}

int ListIndex(lua_State* L) {
    auto* b = static_cast<ContainerBox*>(ToBox(L, 1));
    if (lua_isinteger(L, 2)) {
        lua_Integer i = lua_tointeger(L, 2);
        std::size_t n = b->ops->Size(b->ptr);
        if (i < 0 || static_cast<std::size_t>(i) >= n)
            Raise(L, b->ops->name + ": index " + std::to_string(i) + " out of range (Count " + std::to_string(n) + ")");
        // The index is read from the stack again because the lambda cannot capture it; `data`
        // carries the box. The box's `hold` is passed along with the element being pushed.
        return ProtectedCall(L, b->ops->name.c_str(), [](lua_State* L2, void* d) -> int {
            auto* bb = static_cast<ContainerBox*>(d);
            bb->ops->PushAt(L2, bb->ptr, static_cast<std::size_t>(lua_tointeger(L2, 2)), bb->hold);
            return 1;
        }, b);
    }
    const char* k = lua_tostring(L, 2);
    if (k && (!std::strcmp(k, "Count") || !std::strcmp(k, "Length"))) {
        lua_pushinteger(L, static_cast<lua_Integer>(b->ops->Size(b->ptr)));
        return 1;
    }
    // A C function without upvalues is a plain value in Lua, so pushing it on every lookup
    // allocates no closure.
    if (k && !std::strcmp(k, "Add")) return lua_pushcfunction(L, &ListAdd), 1;
    if (k && !std::strcmp(k, "Remove")) return lua_pushcfunction(L, &ListRemove), 1;
    if (k && !std::strcmp(k, "Contains")) return lua_pushcfunction(L, &ListContains), 1;
    if (k && !std::strcmp(k, "Clear")) return lua_pushcfunction(L, &ListClear), 1;
    Raise(L, b->ops->name + " has no member '" + KeyText(L, 2) + "'");
}

// Replaces existing elements only. Writing at index Count raises an error and does not append; a
// list grows through Add.
int ListNewIndex(lua_State* L) {
    auto* b = static_cast<ContainerBox*>(ToBox(L, 1));
    if (!lua_isinteger(L, 2)) Raise(L, b->ops->name + ": index must be an integer");
    lua_Integer i = lua_tointeger(L, 2);
    std::size_t n = b->ops->Size(b->ptr);
    if (i < 0 || static_cast<std::size_t>(i) >= n)
        Raise(L, b->ops->name + ": index " + std::to_string(i) + " out of range (Count " + std::to_string(n) + ")");
    return ProtectedCall(L, b->ops->name.c_str(), [](lua_State* L2, void* d) -> int {
        auto* bb = static_cast<ContainerBox*>(d);
        bb->ops->SetAt(L2, bb->ptr, static_cast<std::size_t>(lua_tointeger(L2, 2)), 3);
        return 0;
    }, b);
}

int ContainerLen(lua_State* L) {
    auto* b = static_cast<ContainerBox*>(ToBox(L, 1));
    // This is the element count, so the last valid index of a list is one less than #list.
    lua_pushinteger(L, static_cast<lua_Integer>(b->ops->Size(b->ptr)));
    return 1;
}

int ContainerToString(lua_State* L) {
    auto* b = static_cast<ContainerBox*>(ToBox(L, 1));
    // Prints the container's address, not the userdata's, so two boxes around one container show
    // the same text.
    lua_pushfstring(L, "%s: %p", b->ops->name.c_str(), b->ptr);
    return 1;
}

int DictIndex(lua_State* L) {
    auto* b = static_cast<ContainerBox*>(ToBox(L, 1));
    // A key that is not a string cannot be in the dictionary, so reading it gives nil as a table
    // would; writing one raises an error in DictNewIndex.
    if (lua_type(L, 2) != LUA_TSTRING) {
        lua_pushnil(L);
        return 1;
    }
    const char* k = lua_tostring(L, 2);
    // Built-in names are tested before entries. An entry stored under "Count" is still visited by
    // pairs, but dict.Count gives the size.
    if (!std::strcmp(k, "Count")) {
        lua_pushinteger(L, static_cast<lua_Integer>(b->ops->Size(b->ptr)));
        return 1;
    }
    if (!std::strcmp(k, "ContainsKey")) return lua_pushcfunction(L, &ListContains), 1;
    if (!std::strcmp(k, "Add")) return lua_pushcfunction(L, &DictAdd), 1;
    if (!std::strcmp(k, "Remove")) return lua_pushcfunction(L, &ListRemove), 1;
    if (!std::strcmp(k, "Clear")) return lua_pushcfunction(L, &ListClear), 1;
    return ProtectedCall(L, b->ops->name.c_str(), [](lua_State* L2, void* d) -> int {
        auto* bb = static_cast<ContainerBox*>(d);
        // A missing key reads as nil, so PushKey must leave nothing on the stack when it returns
        // false.
        if (!bb->ops->PushKey(L2, bb->ptr, lua_tostring(L2, 2), bb->hold)) lua_pushnil(L2);
        return 1;
    }, b);
}

int DictNewIndex(lua_State* L) {
    auto* b = static_cast<ContainerBox*>(ToBox(L, 1));
    if (lua_type(L, 2) != LUA_TSTRING) Raise(L, b->ops->name + ": keys are strings");
    return ProtectedCall(L, b->ops->name.c_str(), [](lua_State* L2, void* d) -> int {
        auto* bb = static_cast<ContainerBox*>(d);
        std::string k = lua_tostring(L2, 2);
        // Assigning nil deletes the entry, as in a Lua table, and deleting an absent key is not
        // reported.
        if (lua_isnil(L2, 3)) bb->ops->RemoveKey(bb->ptr, k);
        else bb->ops->SetKey(L2, bb->ptr, k, 3);
        return 0;
    }, b);
}

// A stateless iterator in the style of Lua's next: it takes the dictionary and the previous key
// and returns the following key and value. A nil key becomes a null pointer, which asks for the
// first entry; a single nil ends the loop.
int DictNext(lua_State* L) {
    return ProtectedCall(L, "Dictionary", [](lua_State* L2, void*) -> int {
        ContainerBox* b = CheckContainer(L2, 1);
        std::string after;
        bool hasAfter = !lua_isnoneornil(L2, 2);
        if (hasAfter) after = Stack<std::string>::Get(L2, 2);
        if (!b->ops->Next(L2, b->ptr, hasAfter ? &after : nullptr, b->hold)) {
            lua_pushnil(L2);
            return 1;
        }
        return 2;
    }, nullptr);
}

int DictPairs(lua_State* L) {
    lua_pushcfunction(L, &DictNext);
    lua_pushvalue(L, 1);
    lua_pushnil(L);
    return 3;
}

// One metatable serves every list and another every dictionary, whatever the element type, since
// the handlers reach the typed work through the `ops` in each box. `key` must be the address that
// PushContainer looks up.
void MakeContainerMeta(lua_State* L, const void* key, bool dict) {
    lua_newtable(L);
    lua_pushcfunction(L, dict ? &DictIndex : &ListIndex);
    lua_setfield(L, -2, "__index");
    lua_pushcfunction(L, dict ? &DictNewIndex : &ListNewIndex);
    lua_setfield(L, -2, "__newindex");
    lua_pushcfunction(L, &ContainerLen);
    lua_setfield(L, -2, "__len");
    lua_pushcfunction(L, &BoxGc);
    lua_setfield(L, -2, "__gc");
    lua_pushcfunction(L, &ContainerToString);
    lua_setfield(L, -2, "__tostring");
    if (dict) {
        lua_pushcfunction(L, &DictPairs);
        lua_setfield(L, -2, "__pairs");
    }
    lua_rawsetp(L, LUA_REGISTRYINDEX, key);
}

// ---- installation ----
// Instance members of t and its bases (own members win), as a table name -> closure or Member*.
void PushInstanceMembers(lua_State* L, const TypeInfo* t) {
    // The chain runs from the type to its root and is walked backwards, so base members are stored
    // first and a derived member of the same name overwrites them.
    std::vector<const TypeInfo*> chain;
    for (const TypeInfo* p = t; p; p = p->base) chain.push_back(p);
    lua_newtable(L);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        for (auto& m : (*it)->members) {
            // A raw function reads its own stack, so it serves both obj:F() and Type.F().
            if ((m->IsStatic() && m->kind != MemberKind::Raw) || m->kind == MemberKind::Meta) continue;
            // Callable members become closures here, once, while fields and properties stay as
            // Member* so that InstanceIndex and InstanceNewIndex read or write them at the time of
            // access.
            if (m->kind == MemberKind::Method || m->kind == MemberKind::Raw) PushMemberClosure(L, m.get());
            else lua_pushlightuserdata(L, m.get());
            lua_setfield(L, -2, m->name.c_str());
        }
}

void InstallType(lua_State* L, TypeInfo* t) {
    if (t->kind == TypeKind::Enum) {
        PushPathTable(L, t->name);
        for (auto& [n, v] : t->enumValues) {
            lua_pushinteger(L, static_cast<lua_Integer>(v));
            lua_setfield(L, -2, n.c_str());
        }
        lua_newtable(L);
        // A null filler for upvalue 1, which EnumIndex does not use, keeps the type in upvalue 2
        // where UpType looks.
        lua_pushlightuserdata(L, nullptr);
        lua_pushlightuserdata(L, t);
        lua_pushcclosure(L, &EnumIndex, 2);
        lua_setfield(L, -2, "__index");
        lua_setmetatable(L, -2);
        lua_pop(L, 1);
        return;
    }

    // Metatable of the type's objects.
    lua_newtable(L);
    PushInstanceMembers(L, t);
    lua_pushlightuserdata(L, t);
    lua_pushcclosure(L, &InstanceIndex, 2);
    lua_setfield(L, -2, "__index");
    // lua_pushcclosure popped the first member table into the __index closure, so __newindex gets
    // a table of its own.
    PushInstanceMembers(L, t);
    lua_pushlightuserdata(L, t);
    lua_pushcclosure(L, &InstanceNewIndex, 2);
    lua_setfield(L, -2, "__newindex");
    lua_pushcfunction(L, &BoxGc);
    lua_setfield(L, -2, "__gc");
    lua_pushcfunction(L, &ObjectToString);
    lua_setfield(L, -2, "__tostring");
    lua_pushstring(L, t->name.c_str());
    lua_setfield(L, -2, "__name");
    {
        std::vector<const TypeInfo*> chain;  // root first, so a derived type's metamethod wins
        for (const TypeInfo* p = t; p; p = p->base) chain.insert(chain.begin(), p);
        for (const TypeInfo* p : chain)
            for (auto& m : p->members)
                if (m->kind == MemberKind::Meta) {
                    // Runs after the built-in entries were set, so an exported metamethod replaces
                    // the default of the same name, for example __tostring.
                    PushMemberClosure(L, m.get());
                    lua_setfield(L, -2, m->name.c_str());
                }
    }
    // The TypeInfo's address is the registry key by which PushObject and PushValueMetatable find
    // this metatable; both throw when it is absent.
    lua_rawsetp(L, LUA_REGISTRYINDEX, t);

    // The type table: every method (instance ones take the object first), static data through
    // the metatable, construction through __call.
    PushPathTable(L, t->name);
    lua_newtable(L);  // static data members
    std::vector<const TypeInfo*> chain;
    for (const TypeInfo* p = t; p; p = p->base) chain.push_back(p);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        for (auto& m : (*it)->members) {
            if (m->kind == MemberKind::Meta) continue;
            if (m->kind == MemberKind::StaticField || m->kind == MemberKind::StaticProperty) {
                // Static data of a base is left out, so it must be read through the base's own
                // type table. Methods, static ones included, are copied down from bases below.
                if (*it != t) continue;
                lua_pushlightuserdata(L, m.get());
                lua_setfield(L, -2, m->name.c_str());
            } else if (m->kind == MemberKind::Method || m->kind == MemberKind::StaticMethod ||
                       m->kind == MemberKind::Raw) {
                // With the closure pushed, the stack ends in type table, statics, closure, so -3
                // is the type table; static data above goes to -2, the statics table.
                PushMemberClosure(L, m.get());
                lua_setfield(L, -3, m->name.c_str());
            }
        }
    // An absolute index, because relative ones shift while the metatable and its closures are
    // being built. Both closures share this one table.
    int statics = lua_gettop(L);
    lua_newtable(L);  // the type table's metatable
    lua_pushvalue(L, statics);
    lua_pushlightuserdata(L, t);
    lua_pushcclosure(L, &StaticIndex, 2);
    lua_setfield(L, -2, "__index");
    lua_pushvalue(L, statics);
    lua_pushlightuserdata(L, t);
    lua_pushcclosure(L, &StaticNewIndex, 2);
    lua_setfield(L, -2, "__newindex");
    if (t->ctor) {
        lua_pushlightuserdata(L, t->ctor.get());
        lua_pushcclosure(L, &CtorThunk, 1);
    } else {
        lua_pushlightuserdata(L, nullptr);
        lua_pushlightuserdata(L, t);
        lua_pushcclosure(L, &NoCtor, 2);
    }
    lua_setfield(L, -2, "__call");
    // Marks the table as a type, which lets TypeFromLua get from a type table back to its
    // TypeInfo. Enum tables do not carry it.
    lua_pushlightuserdata(L, t);
    lua_setfield(L, -2, "__kz9type");
    lua_setmetatable(L, -3);
    lua_pop(L, 2);
}

}  // namespace

// ---- conversions ----
void ArgError(lua_State* L, int idx, const std::string& expected) {
    // The number is a stack position: for obj:F(x) the object is #1 and x is #2.
    throw BindError("bad argument #" + std::to_string(idx) + " (" + expected + " expected, got " + KindName(L, idx) + ")");
}

std::string KindName(lua_State* L, int idx) {
    if (lua_isnone(L, idx)) return "no value";
    if (BoxHeader* h = ToBox(L, idx)) {
        // Container boxes take their name from `ops`, as PushContainer does not set their type.
        // Without a name, the plain Lua type name is used.
        if ((h->kind == BoxKind::List || h->kind == BoxKind::Dictionary))
            return static_cast<ContainerBox*>(h)->ops->name;
        if (h->type) return h->type->name;
    }
    return luaL_typename(L, idx);
}

// Accepts a type's name or its type table. A name is tried as given and then with the "Engine."
// prefix, so "Foo" can find "Engine.Foo". Anything unknown gives null, and the stack is left as it
// was.
const TypeInfo* TypeFromLua(lua_State* L, int idx) {
    if (lua_type(L, idx) == LUA_TSTRING) {
        std::string n = lua_tostring(L, idx);
        auto& reg = Registry::Get();
        if (TypeInfo* t = reg.FindByName(n)) return t;
        if (TypeInfo* t = reg.FindByName("Engine." + n)) return t;
        return nullptr;
    }
    if (!lua_istable(L, idx) || !lua_getmetatable(L, idx)) return nullptr;
    lua_getfield(L, -1, "__kz9type");
    auto* t = static_cast<const TypeInfo*>(lua_touserdata(L, -1));
    lua_pop(L, 2);
    return t;
}

// A destroyed host object counts as nil here, although its userdata is still a non-nil value to
// Lua itself.
bool IsNilAt(lua_State* L, int idx) {
    if (lua_isnoneornil(L, idx)) return true;
    BoxHeader* h = ToBox(L, idx);
    if (!h || h->kind != BoxKind::Object) return false;
    auto* box = static_cast<ObjectBox*>(h);
    return !box->ptr || (h->type->isDestroyed && h->type->isDestroyed(box->ptr));
}

// On a hit the userdata alone is left on the stack; on a miss nothing is, and the caller can go on
// to PushObject with the same key.
bool PushCached(lua_State* L, const void* key) {
    lua_rawgetp(L, LUA_REGISTRYINDEX, &kObjectsKey);
    if (lua_rawgetp(L, -1, key) == LUA_TUSERDATA) {
        lua_remove(L, -2);
        return true;
    }
    lua_pop(L, 2);
    return false;
}

// One key maps to one live userdata, so pushing an object twice gives scripts the same value,
// equal under == and usable as a table key. The cache is weak: it does not keep boxes alive, and
// Lua drops an entry before running the box's finalizer.
void PushObject(lua_State* L, void* ptr, const TypeInfo* type, const void* key, std::shared_ptr<void> hold) {
    lua_rawgetp(L, LUA_REGISTRYINDEX, &kObjectsKey);
    if (lua_rawgetp(L, -1, key) == LUA_TUSERDATA) {
        auto* box = static_cast<ObjectBox*>(lua_touserdata(L, -1));
        // A box first made without ownership gains it when a later push offers some; an existing
        // hold is kept.
        if (!box->hold && hold) box->hold = std::move(hold);
        lua_remove(L, -2);
        return;
    }
    lua_pop(L, 1);
    auto* box = new (lua_newuserdatauv(L, sizeof(ObjectBox), 0)) ObjectBox();
    box->kind = BoxKind::Object;
    box->type = type;
    box->ptr = ptr;
    box->hold = std::move(hold);
    if (lua_rawgetp(L, LUA_REGISTRYINDEX, type) != LUA_TTABLE) {
        lua_pop(L, 3);
        throw BindError("type " + type->name + " is not installed in this state");
    }
    lua_setmetatable(L, -2);
    // The box is cached once its metatable is in place, so a type that is not installed leaves no
    // entry behind. Removing the cache table then leaves just the box on the stack.
    lua_pushvalue(L, -1);
    lua_rawsetp(L, -3, key);
    lua_remove(L, -2);
}

// Climbs from the box's type to the wanted one, converting the pointer at each step because a base
// part can lie at another address. For C deriving from B deriving from A, wanting A takes two
// toBase calls. Reaching the root without a match throws. An allowed nil returns null and leaves
// boxOut untouched; destroyed objects are not filtered out here.
void* ToObject(lua_State* L, int idx, const TypeInfo* want, bool allowNil, ObjectBox** boxOut) {
    BoxHeader* h = ToBox(L, idx);
    if (!h || h->kind != BoxKind::Object) {
        if (allowNil && lua_isnoneornil(L, idx)) return nullptr;
        ArgError(L, idx, want->name);
    }
    auto* box = static_cast<ObjectBox*>(h);
    const TypeInfo* t = box->type;
    void* p = box->ptr;
    while (t != want) {
        if (!t->base) ArgError(L, idx, want->name);
        p = t->toBase(p);
        t = t->base;
    }
    if (boxOut) *boxOut = box;
    return p;
}

void PushValueMetatable(lua_State* L, const TypeInfo* type) {
    if (lua_rawgetp(L, LUA_REGISTRYINDEX, type) != LUA_TTABLE) {
        lua_pop(L, 1);
        throw BindError("type " + type->name + " is not installed in this state");
    }
}

// Makes a new userdata on each call, with no cache, so two pushes of one container are different
// values to Lua.
void PushContainer(lua_State* L, void* c, const ContainerOps* ops, std::shared_ptr<void> hold, bool dictionary) {
    auto* box = new (lua_newuserdatauv(L, sizeof(ContainerBox), 0)) ContainerBox();
    box->kind = dictionary ? BoxKind::Dictionary : BoxKind::List;
    box->ptr = c;
    box->hold = std::move(hold);
    box->ops = ops;
    lua_rawgetp(L, LUA_REGISTRYINDEX, dictionary ? &kDictMeta : &kListMeta);
    lua_setmetatable(L, -2);
}

void* ToContainer(lua_State* L, int idx, const ContainerOps* ops) {
    BoxHeader* h = ToBox(L, idx);
    if (!h || (h->kind != BoxKind::List && h->kind != BoxKind::Dictionary)) return nullptr;
    auto* b = static_cast<ContainerBox*>(h);
    // Compares what the `cpp` pointers refer to, not the pointers. Null stands for a non-container
    // as well as for a container of another type, so the caller chooses the error.
    return *b->ops->cpp == *ops->cpp ? b->ptr : nullptr;
}

void* NewHostFunctionUserdata(lua_State* L, std::size_t size) {
    void* mem = lua_newuserdatauv(L, size, 0);
    // Zeroed before the metatable brings in HostFnGc, so the finalizer finds null if it runs
    // before the caller has stored a pointer.
    std::memset(mem, 0, size);
    lua_rawgetp(L, LUA_REGISTRYINDEX, &kHostFnMeta);
    lua_setmetatable(L, -2);
    return mem;
}

// Turns C++ exceptions into Lua errors. A LuaError's text is passed on unchanged; other standard
// exceptions are prefixed with `what`, as in "List.Add: a host list expected, got nil". Exceptions
// of other types pass through.
int ProtectedCall(lua_State* L, const char* what, int (*body)(lua_State*, void*), void* data) {
    try {
        return body(L, data);
    } catch (const LuaError& e) {
        lua_pushstring(L, e.what());
    } catch (const std::exception& e) {
        lua_pushfstring(L, "%s: %s", what, e.what());
    }
    // Called after the handlers have ended, so the caught exception is already gone; its text was
    // copied to the Lua stack.
    return lua_error(L);
}

int Dispatch(lua_State* L, const Member* m, int first) {
    // A sole overload is called without asking Accepts, so a wrong argument is reported by the
    // call itself and not as a failed match.
    if (m->overloads.size() == 1) return m->overloads.front()->Call(L, first);
    int nargs = lua_gettop(L) - first + 1;
    // The first overload that accepts the arguments wins, so their order matters when several
    // would fit. With 3 values on the stack and first = 2, nargs is 2.
    for (auto& o : m->overloads)
        if (o->Accepts(L, first, nargs)) return o->Call(L, first);
    std::string got = "(";
    for (int i = first; i <= lua_gettop(L); ++i) got += (i > first ? ", " : "") + KindName(L, i);
    got += ")";
    std::string cands;
    for (auto& o : m->overloads) cands += "\n  " + o->Signature(false);
    throw BindError("no overload takes " + got + "; overloads:" + cands);
}

// Walks a dotted name from the globals table, creating missing tables, and leaves the last one on
// the stack. "A.B" takes two turns: A is found or made in the globals, then B in A. Each turn
// removes the parent, so one table remains.
void PushPathTable(lua_State* L, const std::string& dotted) {
    lua_pushglobaltable(L);
    std::size_t start = 0;
    while (start <= dotted.size()) {
        std::size_t dot = dotted.find('.', start);
        std::string seg = dotted.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
        lua_pushlstring(L, seg.data(), seg.size());
        // Raw access matters when a segment lies inside a type table: a normal read of a missing
        // name would run StaticIndex, which raises an error.
        lua_rawget(L, -2);
        if (lua_isnil(L, -1)) {
            lua_pop(L, 1);
            lua_newtable(L);
            lua_pushlstring(L, seg.data(), seg.size());
            lua_pushvalue(L, -2);
            lua_rawset(L, -4);
        } else if (!lua_istable(L, -1)) {
            // Clears both stack slots, then throws a C++ exception. Install calls this without
            // ProtectedCall, so the exception reaches Install's caller.
            lua_pop(L, 2);
            throw std::logic_error("Lua export path " + dotted + ": " + seg + " is not a table");
        }
        lua_remove(L, -2);
        if (dot == std::string::npos) break;
        start = dot + 1;
    }
}

void Install(lua_State* L) {
    Registry::Get().EnsureBuilt();
    lua_newtable(L);
    lua_newtable(L);
    lua_pushstring(L, "v");
    // Mode "v" makes the values weak, so being cached does not stop a box from being collected.
    lua_setfield(L, -2, "__mode");
    lua_setmetatable(L, -2);
    lua_rawsetp(L, LUA_REGISTRYINDEX, &kObjectsKey);
    MakeContainerMeta(L, &kListMeta, false);
    MakeContainerMeta(L, &kDictMeta, true);
    lua_newtable(L);
    lua_pushcfunction(L, &HostFnGc);
    lua_setfield(L, -2, "__gc");
    lua_rawsetp(L, LUA_REGISTRYINDEX, &kHostFnMeta);

    // Shorter names first, so that a nested type lands in its already made outer table.
    std::vector<TypeInfo*> order;
    for (auto& t : Registry::Get().types()) order.push_back(t.get());
    // Sorts by the number of dots: "A.B" with one comes before "A.B.C" with two. The stable sort
    // keeps registry order among equals.
    std::stable_sort(order.begin(), order.end(), [](const TypeInfo* a, const TypeInfo* b) {
        return std::count(a->name.begin(), a->name.end(), '.') < std::count(b->name.begin(), b->name.end(), '.');
    });
    for (TypeInfo* t : order) InstallType(L, t);
    for (auto& f : FreeFunctions()) {
        // "A.F" is split at its last dot and F is stored in table A; a name without a dot becomes
        // a global.
        auto dot = f->fullName.rfind('.');
        if (dot == std::string::npos) lua_pushglobaltable(L);
        else PushPathTable(L, f->fullName.substr(0, dot));
        PushMemberClosure(L, f.get());
        lua_setfield(L, -2, f->name.c_str());
        lua_pop(L, 1);
    }
}

}  // namespace kz9::engine::luab
