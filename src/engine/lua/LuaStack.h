/*
 * Picks, at compile time, how a C++ type crosses to and from Lua, and builds calls in both
 * directions on that choice. Stack<T> tests, reads, pushes and names a value; Param<P> adapts it
 * to the way a host function takes a parameter. For calls from Lua, MakeInvoker wraps a callable
 * whose arguments are read into a tuple before it runs, and whose result and out-parameters are
 * pushed afterwards. Calls into Lua push a traceback handler if needed, then callee and arguments,
 * and run lua_pcall. Exported types must have their Slot filled before they are converted.
 */
#pragma once
// Conversions between host values and the Lua stack. Internal to the binding layer (LuaExport.h,
// LuaCall.h and raw functions include it); keep it out of widely included headers.
//
//   bool, integers, floats, enums        Lua booleans, integers, numbers (enums as integers)
//   std::string, std::string_view        strings (nil reads as "")
//   NullableString                       strings; none is nil both ways
//   Bytes (std::vector<uint8_t>), span   Lua strings
//   value types (vectors, Color, ...)    userdata holding the value; T& and T* write it in place
//   exported classes                     userdata boxes with identity; T*, T&, std::shared_ptr<T>
//   std::vector<E>                       host list userdata (0-based, Count/Length, Add, ...);
//                                        by value also from a Lua sequence table
//   std::map / unordered_map<string, V>  host dictionary userdata; by value also from a table
//   std::function, Delegate, LuaFunction Lua functions
//   std::optional<T>                     nil or the value
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include <boost/describe/enumerators.hpp>
#include <boost/mp11/algorithm.hpp>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/Color.h"
#include "engine/core/NullableString.h"
#include "engine/lua/Delegate.h"
#include "engine/lua/LuaError.h"
#include "engine/lua/LuaFunction.h"
#include "engine/lua/LuaState.h"
#include "engine/lua/MathTypes.h"
#include "engine/lua/TypeInfo.h"

namespace kz9::engine {

// A forward declaration is enough here: std::is_base_of needs the derived type complete, not the
// base.
class Object;
using Bytes = std::vector<std::uint8_t>;

// An out-parameter in an export adapter: takes no Lua argument; its value comes back as an extra
// result after the return value. Non-const references to numbers, strings and Bytes are
// out-parameters without this wrapper.
template <class T>
struct LuaOut {
    // Not owned: it points at the value kept in the argument tuple of the running call, so a
    // LuaOut must not be stored beyond that call.
    T* p;
    T& operator*() const { return *p; }
    T* operator->() const { return p; }
    // Assigning a T writes through to the kept value and leaves the pointer alone, so `out = 5` in
    // an adapter sets the extra result.
    LuaOut& operator=(const T& v) {
        *p = v;
        return *this;
    }
};

namespace luab {

// Decides between copying a value into its userdata and boxing an object with identity. A class
// that is neither marked here nor listed in kIsSpecial counts as an exported class. Stack<T> and
// Param<P> choose their specialization from this trait, so the mark has to be visible before T is
// first converted.
template <class T> struct IsValueType : std::false_type {};
template <> struct IsValueType<glm::vec2> : std::true_type {};
template <> struct IsValueType<glm::vec3> : std::true_type {};
template <> struct IsValueType<glm::vec4> : std::true_type {};
template <> struct IsValueType<glm::quat> : std::true_type {};
template <> struct IsValueType<glm::mat4> : std::true_type {};
template <> struct IsValueType<Color> : std::true_type {};
template <> struct IsValueType<Color32> : std::true_type {};
template <> struct IsValueType<Bounds> : std::true_type {};
template <> struct IsValueType<Ray> : std::true_type {};
template <> struct IsValueType<Plane> : std::true_type {};

template <class T> struct IsVector : std::false_type {};
template <class E, class A> struct IsVector<std::vector<E, A>> : std::true_type {};
template <class T> struct IsStdArray : std::false_type {};
template <class E, std::size_t N> struct IsStdArray<std::array<E, N>> : std::true_type {};
// Matches string-keyed maps alone. A std::map<int, V> is not recognized and falls under kIsObject,
// so it would need an export of its own.
template <class T> struct IsMap : std::false_type {};
template <class V, class C, class A> struct IsMap<std::map<std::string, V, C, A>> : std::true_type {};
template <class V, class H, class E, class A>
struct IsMap<std::unordered_map<std::string, V, H, E, A>> : std::true_type {};
template <class T> struct IsFunction : std::false_type {};
template <class S> struct IsFunction<std::function<S>> : std::true_type {};
template <class T> struct IsDelegate : std::false_type {};
template <class S> struct IsDelegate<Delegate<S>> : std::true_type {};
template <class T> struct IsOptional : std::false_type {};
template <class T> struct IsOptional<std::optional<T>> : std::true_type {};
template <class T> struct IsShared : std::false_type {};
template <class T> struct IsShared<std::shared_ptr<T>> : std::true_type {};
template <class T> struct IsOut : std::false_type {};
template <class T> struct IsOut<LuaOut<T>> : std::true_type {};
template <class T> struct IsSpan : std::false_type {};
template <class T, std::size_t N> struct IsSpan<std::span<T, N>> : std::true_type {};

// Bytes is also a std::vector, so the places that hand out lists by reference test this as well;
// otherwise a byte buffer would cross as a host list instead of a Lua string.
template <class T>
constexpr bool kIsBytes = std::is_same_v<T, Bytes>;
template <class T>
constexpr bool kIsString = std::is_same_v<T, std::string> || std::is_same_v<T, std::string_view> ||
                          std::is_same_v<T, NullableString>;
// Class types with conversions of their own. One missing from this list would satisfy kIsObject
// too, and PushArg, PushElement and PushResult would then try to box it as an exported class.
template <class T>
constexpr bool kIsSpecial = kIsString<T> || IsVector<T>::value || IsStdArray<T>::value || IsMap<T>::value || IsFunction<T>::value ||
                            IsDelegate<T>::value || IsOptional<T>::value || IsShared<T>::value ||
                            IsOut<T>::value || IsSpan<T>::value || std::is_same_v<T, LuaFunction>;
// Exported classes passed by reference (boxed with identity).
template <class T>
constexpr bool kIsObject = std::is_class_v<T> && !IsValueType<T>::value && !kIsSpecial<T>;

// ---- helpers implemented in LuaStack.cpp ----
[[noreturn]] void ArgError(lua_State* L, int idx, const std::string& expected);
void PushValueMetatable(lua_State* L, const TypeInfo* type);  // the type's metatable, or throws
std::shared_ptr<void> OwnerOf(const Object* o);               // shared owner of an engine object
LuaFunction MakeFunction(lua_State* L, int idx);              // a host reference to the value at idx
bool IsNilAt(lua_State* L, int idx);                          // nil, or a destroyed engine object
void PushTypeName(std::string& out, const std::type_info& t); // exported name or C++ name
bool IsExported(const std::type_info& t);

template <class T>
std::string TypeNameOf();

// ---- engine-object pointers ----
bool PushCached(lua_State* L, const void* key);  // pushes the userdata made for `key` before
template <class T>
void PushPtr(lua_State* L, T* p, std::shared_ptr<void> hold) {
    // Pushes one userdata per object: a null pointer becomes nil, an object seen before gives its
    // existing userdata, and otherwise a new box is made with the most exact exported type known.
    if (!p) {
        lua_pushnil(L);
        return;
    }
    using U = std::remove_cv_t<T>;
    const TypeInfo* ti = Slot<U>();
    void* ptr = const_cast<void*>(static_cast<const void*>(p));
    const void* key = ptr;
    // The key is the address of the complete object, so pointers to different bases of it find the
    // same userdata. With an object at 0x1000 whose second base sits at 0x1010, a pointer to that
    // base gives ptr 0x1010 but key 0x1000.
    if constexpr (std::is_polymorphic_v<U>) key = dynamic_cast<const void*>(p);
    // An existing userdata is reused as it is; the `hold` passed to this call is then not used.
    if (PushCached(L, key)) return;  // the object's userdata already exists
    if constexpr (std::is_polymorphic_v<U>) {
        // The object may be of a derived type. If that type is exported, the box takes it, so that
        // scripts see the derived members, and ptr moves to the complete object's address because
        // the derived type expects that one. If it is not exported, the static type and the
        // original pointer stay.
        if (typeid(*p) != typeid(U))
            if (const TypeInfo* d = Registry::Get().Find(typeid(*p))) {
                ti = d;
                ptr = const_cast<void*>(key);
            }
    }
    // Checked after the lookup of the dynamic type, so a pointer to an unexported base still works
    // when the object's own type is exported.
    if (!ti) NotExported(typeid(U));
    if constexpr (std::is_base_of_v<Object, U>)
        if (!hold) hold = OwnerOf(p);
    // An engine object passed without an owner has been given the one OwnerOf finds, so its
    // userdata can share ownership. For other types an empty `hold` leaves the lifetime to the
    // host.
    PushObject(L, ptr, ti, key, std::move(hold));
}

template <class T>
T* GetPtr(lua_State* L, int idx, bool allowNil, ObjectBox** box = nullptr) {
    using U = std::remove_cv_t<T>;
    // The slot is empty until T is exported, and without the type's record there is nothing to
    // check the box against. `box`, when given, receives the object's box, from which GetShared
    // and SelfPtr take the owner.
    const TypeInfo* ti = Slot<U>();
    if (!ti) NotExported(typeid(U));
    return static_cast<T*>(ToObject(L, idx, ti, allowNil, box));
}

template <class T>
std::shared_ptr<T> GetShared(lua_State* L, int idx) {
    // Turns a boxed object into a shared pointer without creating a second owner: the owner is
    // looked for in the box first, then, for engine objects, through OwnerOf. Nil gives a null
    // pointer.
    ObjectBox* box = nullptr;
    T* p = GetPtr<T>(L, idx, true, &box);
    if (!p) return nullptr;
    // The aliasing constructor shares the owner's count while pointing at p. For an element inside
    // a larger host object, the result therefore keeps that whole object alive.
    if (box->hold) return std::shared_ptr<T>(box->hold, p);
    if constexpr (std::is_base_of_v<Object, std::remove_cv_t<T>>)
        if (auto owner = OwnerOf(p)) return std::shared_ptr<T>(owner, p);
    // The pointer is usable but owns nothing: its use_count is 0, so testing it for null says
    // nothing about the object's lifetime.
    return std::shared_ptr<T>(std::shared_ptr<void>(), p);  // host-owned, not kept alive
}

// ---- host lists and dictionaries ----
struct ContainerOps {
    // Lets the same list and dictionary userdata serve containers of differing C++ types. `c` is
    // the container's address, which the implementations cast back to their own type without a
    // check, so a caller must first have matched the box to these operations.
    virtual ~ContainerOps() = default;
    virtual std::size_t Size(void* c) const = 0;
    // `i` counts from 0 and goes straight to the container's operator[], as it does in SetAt, so
    // the caller must keep it below Size. `hold` is handed on to an element pushed by reference.
    virtual void PushAt(lua_State* L, void* c, std::size_t i, const std::shared_ptr<void>& hold) const = 0;
    virtual void SetAt(lua_State* L, void* c, std::size_t i, int valueIdx) const = 0;
    virtual void Add(lua_State* L, void* c, int valueIdx) const = 0;
    virtual bool Remove(lua_State* L, void* c, int valueIdx) const = 0;
    virtual bool Contains(lua_State* L, void* c, int valueIdx) const = 0;
    virtual void Clear(void* c) const = 0;
    // Dictionaries (string keys).
    virtual bool PushKey(lua_State*, void*, const std::string&, const std::shared_ptr<void>&) const { return false; }
    virtual void SetKey(lua_State*, void*, const std::string&, int) const {}
    virtual bool RemoveKey(void*, const std::string&) const { return false; }
    // Pushes key and value after `after` (nullptr = first); false at the end.
    virtual bool Next(lua_State*, void*, const std::string*, const std::shared_ptr<void>&) const { return false; }
    // Set by the derived constructors to the exact container type they cast to.
    const std::type_info* cpp = nullptr;
    std::string name;  // "List<Engine.Vector3>"
};
struct ContainerBox : BoxHeader {
    // The container itself, which may sit inside another host object or in a copy made for the
    // script. `hold` owns whichever of the two it is; when empty, the host must keep the container
    // alive.
    void* ptr = nullptr;
    std::shared_ptr<void> hold;
    const ContainerOps* ops = nullptr;
};
void PushContainer(lua_State* L, void* c, const ContainerOps* ops, std::shared_ptr<void> hold, bool dictionary);
void* ToContainer(lua_State* L, int idx, const ContainerOps* ops);  // null when not that container

// ---- the conversion table ----
template <class T, class = void>
struct Stack;

template <>
struct Stack<bool> {
    // Is and Get differ on purpose in strictness: overload matching asks Is and accepts real
    // booleans, while Get follows Lua's truth rule, where nil reads as false and the number 0 as
    // true.
    static bool Is(lua_State* L, int i) { return lua_type(L, i) == LUA_TBOOLEAN; }
    static bool Get(lua_State* L, int i) { return lua_toboolean(L, i) != 0; }
    static void Push(lua_State* L, bool v) { lua_pushboolean(L, v); }
    static std::string Name() { return "bool"; }
};

template <class T>
struct Stack<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
    static bool Is(lua_State* L, int i) {
        // A float with a whole value also counts as an integer when an overload is chosen: 3.0
        // matches, 3.5 does not.
        if (lua_isinteger(L, i)) return true;
        if (lua_type(L, i) != LUA_TNUMBER) return false;
        lua_Number n = lua_tonumber(L, i);
        return n == static_cast<lua_Number>(static_cast<lua_Integer>(n));
    }
    static T Get(lua_State* L, int i) {
        int ok = 0;
        lua_Integer v = lua_tointegerx(L, i, &ok);
        // lua_tointegerx takes integers, whole floats and strings that spell such numbers. The
        // cast to a narrower T wraps, so 300 read as a byte becomes 44.
        if (ok) return static_cast<T>(v);
        // Reached by a number with a fraction, which is cut toward zero: 3.7 gives 3 and -3.7
        // gives -3.
        if (lua_type(L, i) == LUA_TNUMBER) return static_cast<T>(lua_tonumber(L, i));
        ArgError(L, i, "integer");
    }
    // Lua integers are signed and 64 bits wide by default, so an unsigned 64-bit value above the
    // signed maximum shows up negative in the script.
    static void Push(lua_State* L, T v) { lua_pushinteger(L, static_cast<lua_Integer>(v)); }
    // Named by size: an unsigned 8-bit type is "byte", types wider than 4 bytes are "long", and
    // the rest, such as a 16-bit unsigned one, are "int".
    static std::string Name() {
        if constexpr (sizeof(T) == 1 && std::is_unsigned_v<T>) return "byte";
        else if constexpr (sizeof(T) > 4) return "long";
        else return "int";
    }
};

template <class T>
struct Stack<T, std::enable_if_t<std::is_floating_point_v<T>>> {
    static bool Is(lua_State* L, int i) { return lua_type(L, i) == LUA_TNUMBER; }
    static T Get(lua_State* L, int i) {
        // lua_tonumberx also converts a numeric string, so "1.5" can be read here although Is,
        // used to choose an overload, accepts numbers alone.
        int ok = 0;
        lua_Number v = lua_tonumberx(L, i, &ok);
        if (!ok) ArgError(L, i, "number");
        return static_cast<T>(v);
    }
    static void Push(lua_State* L, T v) { lua_pushnumber(L, static_cast<lua_Number>(v)); }
    static std::string Name() { return sizeof(T) == 4 ? "float" : "double"; }
};

template <class T>
struct Stack<T, std::enable_if_t<std::is_enum_v<T>>> {
    // Stricter than Get: 2.0 does not match an enum parameter during overload matching, yet Get
    // would read it as 2.
    static bool Is(lua_State* L, int i) { return lua_isinteger(L, i); }
    static T Get(lua_State* L, int i) {
        int ok = 0;
        lua_Integer v = lua_tointegerx(L, i, &ok);
        if (!ok) ArgError(L, i, TypeNameOf<T>());
        if constexpr (boost::describe::has_describe_enumerators<T>::value) {
            // Compares v with the described enumerators one by one. A combination of flags is
            // therefore refused unless it is an enumerator itself: with values 1 and 2 described,
            // 3 raises the argument error. An enum without a description accepts any integer.
            bool known = false;  // a described enum takes only its own values
            boost::mp11::mp_for_each<boost::describe::describe_enumerators<T>>(
                [&](auto D) { known = known || static_cast<lua_Integer>(D.value) == v; });
            if (!known) ArgError(L, i, TypeNameOf<T>());
        }
        return static_cast<T>(v);
    }
    static void Push(lua_State* L, T v) { lua_pushinteger(L, static_cast<lua_Integer>(v)); }
    // The exported enum's name; an enum scripts see only as numbers reads "int", with its values
    // when it is described.
    static std::string Name() {
        if (IsExported(typeid(T))) return TypeNameOf<T>();
        std::string out = "int";
        if constexpr (boost::describe::has_describe_enumerators<T>::value) {
            // The separator starts as an opening bracket and turns into a comma after the first
            // entry, so values 0 Off and 1 On give "int (0 Off, 1 On)".
            const char* sep = " (";
            boost::mp11::mp_for_each<boost::describe::describe_enumerators<T>>([&](auto D) {
                out += sep + std::to_string(static_cast<long long>(D.value)) + " " + D.name;
                sep = ", ";
            });
            out += ")";
        }
        return out;
    }
};

template <>
struct Stack<std::string> {
    // Nil matches because Get reads it as an empty string. A number does not match here, though
    // Get takes one.
    static bool Is(lua_State* L, int i) { return lua_type(L, i) == LUA_TSTRING || lua_isnil(L, i); }
    static std::string Get(lua_State* L, int i) {
        if (lua_isnoneornil(L, i)) return {};
        std::size_t n = 0;
        // Numbers are let through, and lua_tolstring then turns the value in that stack slot into
        // a string. Other kinds are refused before it is called, since it would return null for
        // them.
        if (lua_type(L, i) != LUA_TSTRING && lua_type(L, i) != LUA_TNUMBER) ArgError(L, i, "string");
        const char* s = lua_tolstring(L, i, &n);
        // Built from pointer and length, so zero bytes inside the Lua string survive.
        return std::string(s, n);
    }
    static void Push(lua_State* L, const std::string& v) { lua_pushlstring(L, v.data(), v.size()); }
    static std::string Name() { return "string"; }
};
template <>
struct Stack<NullableString> {
    static bool Is(lua_State* L, int i) { return Stack<std::string>::Is(L, i); }
    static NullableString Get(lua_State* L, int i) {
        // Nil has to be caught before the std::string reader, which would turn it into "" and lose
        // the difference between no string and an empty one.
        if (lua_isnoneornil(L, i)) return {};
        return NullableString(Stack<std::string>::Get(L, i));
    }
    static void Push(lua_State* L, const NullableString& v) {
        if (v.IsNull()) lua_pushnil(L);
        else lua_pushlstring(L, v.data(), v.size());
    }
    static std::string Name() { return "string?"; }
};
template <>
struct Stack<std::string_view> {
    static bool Is(lua_State* L, int i) { return Stack<std::string>::Is(L, i); }
    static std::string_view Get(lua_State* L, int i) {  // valid while the value is on the stack
        if (lua_isnoneornil(L, i)) return {};
        // Unlike the std::string reader this refuses numbers. The view points into Lua's own
        // memory, so nothing is copied.
        if (lua_type(L, i) != LUA_TSTRING) ArgError(L, i, "string");
        std::size_t n = 0;
        const char* s = lua_tolstring(L, i, &n);
        return std::string_view(s, n);
    }
    static void Push(lua_State* L, std::string_view v) { lua_pushlstring(L, v.data(), v.size()); }
    static std::string Name() { return "string"; }
};
template <>
struct Stack<const char*> {
    static bool Is(lua_State* L, int i) { return Stack<std::string>::Is(L, i); }
    // Nil is answered with a literal "", since the empty view has a null data pointer. A Lua
    // string ends in a zero byte, so data() can serve as a C string, cut at the first zero inside
    // it.
    static const char* Get(lua_State* L, int i) { return lua_isnoneornil(L, i) ? "" : Stack<std::string_view>::Get(L, i).data(); }
    // A null pointer becomes nil. The cast to void gives both arms of the conditional the same
    // type, as lua_pushstring returns a pointer.
    static void Push(lua_State* L, const char* v) { v ? (void)lua_pushstring(L, v) : lua_pushnil(L); }
    static std::string Name() { return "string"; }
};

template <>
struct Stack<Bytes> {
    static bool Is(lua_State* L, int i) { return lua_type(L, i) == LUA_TSTRING || lua_isnil(L, i); }
    // Copies the string's bytes, so the buffer outlives the Lua value; nil gives an empty one.
    static Bytes Get(lua_State* L, int i) {
        auto v = Stack<std::string_view>::Get(L, i);
        return Bytes(v.begin(), v.end());
    }
    static void Push(lua_State* L, const Bytes& v) {
        lua_pushlstring(L, reinterpret_cast<const char*>(v.data()), v.size());
    }
    static std::string Name() { return "bytes"; }
};
template <>
struct Stack<std::span<const std::uint8_t>> {
    static bool Is(lua_State* L, int i) { return Stack<Bytes>::Is(L, i); }
    // Borrows the Lua string's bytes without copying. They stay valid during an exported call
    // because the argument remains on the stack; a host function that keeps them longer has to
    // copy them.
    static std::span<const std::uint8_t> Get(lua_State* L, int i) {
        auto v = Stack<std::string_view>::Get(L, i);
        return {reinterpret_cast<const std::uint8_t*>(v.data()), v.size()};
    }
    static void Push(lua_State* L, std::span<const std::uint8_t> v) {
        lua_pushlstring(L, reinterpret_cast<const char*>(v.data()), v.size());
    }
    static std::string Name() { return "bytes"; }
};

// Value types: userdata holding the value.
template <class T>
struct Stack<T, std::enable_if_t<IsValueType<T>::value>> {
    static T* Ptr(lua_State* L, int i) {
        BoxHeader* h = ToBox(L, i);
        // The type has to be exactly T, as value types are matched without a walk over bases. Null
        // covers anything that is not a box, a box of another kind and another value type.
        if (!h || h->kind != BoxKind::Value || h->type != Slot<T>()) return nullptr;
        return &static_cast<ValueBox<T>*>(h)->value;
    }
    // Refers to the value inside the userdata, which is how parameters of type T& and T* write
    // into the script's own object. It must not be used once the userdata can be collected.
    static T& Ref(lua_State* L, int i) {
        T* p = Ptr(L, i);
        if (!p) ArgError(L, i, Name());
        return *p;
    }
    static bool Is(lua_State* L, int i) { return Ptr(L, i) != nullptr; }
    static T Get(lua_State* L, int i) { return Ref(L, i); }
    // Copies v into a new userdata and returns the copy inside it, so a caller can go on filling
    // it in place. Lua does not move a userdata block, so the reference holds as long as the
    // userdata lives.
    static T& Push(lua_State* L, const T& v) {
        const TypeInfo* ti = Slot<T>();
        if (!ti) NotExported(typeid(T));
        auto* box = static_cast<ValueBox<T>*>(lua_newuserdatauv(L, sizeof(ValueBox<T>), 0));
        // The header and value are constructed in Lua's memory before the metatable is attached,
        // so no metamethod can meet an unfilled box.
        new (box) ValueBox<T>{{kBoxMagic, BoxKind::Value, ti}, v};
        PushValueMetatable(L, ti);
        lua_setmetatable(L, -2);
        return box->value;
    }
    static std::string Name() { return TypeNameOf<T>(); }
};

// Exported classes by value: copies.
template <class T>
struct Stack<T, std::enable_if_t<kIsObject<T>>> {
    static bool Is(lua_State* L, int i) {
        BoxHeader* h = ToBox(L, i);
        // Accepts T and types derived from it. Before T is exported its slot is empty and nothing
        // matches, so this test answers false where GetPtr would report the type.
        return h && h->kind == BoxKind::Object && Slot<T>() && h->type->DerivesFrom(Slot<T>());
    }
    static T Get(lua_State* L, int i) {
        // Copies the T part of the object; for a derived object the rest is left behind. A type
        // that cannot be copied still compiles here and fails when a script actually passes one by
        // value.
        if constexpr (std::is_copy_constructible_v<T>) return *GetPtr<T>(L, i, false);
        else throw BindError(TypeNameOf<T>() + " cannot be copied");
    }
    static void Push(lua_State* L, const T& v) {
        if constexpr (std::is_copy_constructible_v<T>) {
            // The script gets an object of its own, kept alive by its box, and changes to it do
            // not reach v.
            auto p = std::make_shared<T>(v);
            PushPtr(L, p.get(), p);
        } else {
            // With no copy possible, the box points at the host's own object. Unless PushPtr finds
            // an owner, the host has to keep that object alive while scripts use it.
            PushPtr(L, &v, {});
        }
    }
    static void Push(lua_State* L, T&& v) {
        if constexpr (std::is_move_constructible_v<T>) {
            // A result returned by value is moved to the heap, so its userdata owns it without a
            // copy.
            auto p = std::make_shared<T>(std::move(v));
            PushPtr(L, p.get(), p);
        } else {
            PushPtr(L, &v, {});
        }
    }
    static std::string Name() { return TypeNameOf<T>(); }
};

template <class T>
struct Stack<std::shared_ptr<T>> {
    static bool Is(lua_State* L, int i) { return lua_isnil(L, i) || Stack<std::remove_cv_t<T>>::Is(L, i); }
    static std::shared_ptr<T> Get(lua_State* L, int i) { return GetShared<T>(L, i); }
    // The shared pointer goes along as `hold`, so the userdata is one more owner. An empty pointer
    // becomes nil through PushPtr.
    static void Push(lua_State* L, const std::shared_ptr<T>& p) { PushPtr(L, p.get(), p); }
    static std::string Name() { return TypeNameOf<std::remove_cv_t<T>>(); }
};

template <class T>
struct Stack<std::optional<T>> {
    static bool Is(lua_State* L, int i) { return lua_isnil(L, i) || Stack<T>::Is(L, i); }
    static std::optional<T> Get(lua_State* L, int i) {
        // Nil is handled before T's own reader, so an optional string tells nil from "" even
        // though the plain string reader does not.
        if (lua_isnoneornil(L, i)) return std::nullopt;
        return Stack<T>::Get(L, i);
    }
    static void Push(lua_State* L, const std::optional<T>& v) {
        if (v) Stack<T>::Push(L, *v);
        else lua_pushnil(L);
    }
    static std::string Name() { return Stack<T>::Name() + "?"; }
};

// Pushes one element of a container or one field: exported classes by reference (kept alive by
// `hold`), everything else by value.
template <class E>
void PushElement(lua_State* L, E& e, const std::shared_ptr<void>& hold);

template <class V>
struct ListOps final : ContainerOps {
    using E = typename V::value_type;
    ListOps() { cpp = &typeid(V); }
    std::size_t Size(void* c) const override { return static_cast<V*>(c)->size(); }
    void PushAt(lua_State* L, void* c, std::size_t i, const std::shared_ptr<void>& hold) const override {
        // The list's own `hold` is passed on, so an object element taken from it keeps the owner
        // of the list alive as well.
        PushElement(L, (*static_cast<V*>(c))[i], hold);
    }
    void SetAt(lua_State* L, void* c, std::size_t i, int idx) const override {
        (*static_cast<V*>(c))[i] = Stack<E>::Get(L, idx);
    }
    void Add(lua_State* L, void* c, int idx) const override { static_cast<V*>(c)->push_back(Stack<E>::Get(L, idx)); }
    bool Remove(lua_State* L, void* c, int idx) const override {
        if constexpr (std::equality_comparable<E>) {
            auto& v = *static_cast<V*>(c);
            // Converted before the search, so a value of the wrong kind is an argument error and
            // not a quiet false. The first equal element goes, and later duplicates stay.
            E e = Stack<E>::Get(L, idx);
            for (auto it = v.begin(); it != v.end(); ++it)
                if (*it == e) {
                    v.erase(it);
                    return true;
                }
            return false;
        } else {
            // The check is made at compile time but reported at run time, so a list of elements
            // without == can still be exported and used for everything except Remove and Contains.
            throw BindError("elements of " + name + " cannot be compared");
        }
    }
    bool Contains(lua_State* L, void* c, int idx) const override {
        if constexpr (std::equality_comparable<E>) {
            auto& v = *static_cast<V*>(c);
            E e = Stack<E>::Get(L, idx);
            for (auto& x : v)
                if (x == e) return true;
            return false;
        } else {
            throw BindError("elements of " + name + " cannot be compared");
        }
    }
    void Clear(void* c) const override { static_cast<V*>(c)->clear(); }
};

template <class E, class A>
struct Stack<std::vector<E, A>, std::enable_if_t<!std::is_same_v<std::vector<E, A>, Bytes>>> {
    using V = std::vector<E, A>;
    static const ListOps<V>* Ops() {
        // One table of operations per list type, created on first use and kept for the life of the
        // process, so boxes can hold a plain pointer to it. The name is fixed at that moment too:
        // E should be exported by then if its exported name is to appear.
        static const ListOps<V>* ops = [] {
            auto* o = new ListOps<V>();
            o->name = "List<" + Stack<E>::Name() + ">";
            return o;
        }();
        return ops;
    }
    static V* Ptr(lua_State* L, int i) { return static_cast<V*>(ToContainer(L, i, Ops())); }
    // A table matches without a look at its elements, so overloads taking different list types all
    // accept it; a wrong element is reported later by Get.
    static bool Is(lua_State* L, int i) { return lua_istable(L, i) || Ptr(L, i); }
    static V Get(lua_State* L, int i) {
        // A host list is copied whole. Nil gives an empty list, and a table is read in order from
        // 1 to its raw length without metamethods: {10, 20, 30} fills host indexes 0 to 2.
        if (V* p = Ptr(L, i)) return *p;
        if (lua_isnoneornil(L, i)) return {};
        if (!lua_istable(L, i)) ArgError(L, i, Name());
        V out;
        lua_Integer n = static_cast<lua_Integer>(lua_rawlen(L, i));
        out.reserve(static_cast<std::size_t>(n));
        for (lua_Integer k = 1; k <= n; ++k) {
            // Works with a negative i as well, because the stack is back at its earlier height
            // whenever the table is addressed. Nested lists rely on this, since the inner table is
            // read at -1.
            lua_rawgeti(L, i, k);
            out.push_back(Stack<E>::Get(L, -1));
            lua_pop(L, 1);
        }
        return out;
    }
    static void Push(lua_State* L, const V& v) {
        // The script gets its own copy, owned by the box. To let it change the host's list,
        // PushRef must be used.
        auto p = std::make_shared<V>(v);
        PushContainer(L, p.get(), Ops(), p, false);
    }
    static void Push(lua_State* L, V&& v) {
        auto p = std::make_shared<V>(std::move(v));
        PushContainer(L, p.get(), Ops(), p, false);
    }
    // Wraps the host's own container, so what the script adds or removes shows up in the host.
    // `hold` should own whatever contains v; when it is empty, the host must keep v alive while
    // the script has the userdata.
    static void PushRef(lua_State* L, V& v, std::shared_ptr<void> hold) { PushContainer(L, &v, Ops(), std::move(hold), false); }
    static std::string Name() { return Ops()->name; }
};

// Fixed-length host arrays (std::array): indexed like lists, Length fixed.
template <class V>
struct ArrayOps final : ContainerOps {
    using E = typename V::value_type;
    ArrayOps() { cpp = &typeid(V); }
    // The length is part of the type, so the container is not looked at; Add, Remove and Clear
    // throw because they would have to change it.
    std::size_t Size(void*) const override { return std::tuple_size_v<V>; }
    void PushAt(lua_State* L, void* c, std::size_t i, const std::shared_ptr<void>& hold) const override {
        PushElement(L, (*static_cast<V*>(c))[i], hold);
    }
    void SetAt(lua_State* L, void* c, std::size_t i, int idx) const override {
        (*static_cast<V*>(c))[i] = Stack<E>::Get(L, idx);
    }
    void Add(lua_State*, void*, int) const override { throw BindError(name + " has a fixed length"); }
    bool Remove(lua_State*, void*, int) const override { throw BindError(name + " has a fixed length"); }
    bool Contains(lua_State* L, void* c, int idx) const override {
        if constexpr (std::equality_comparable<E>) {
            E e = Stack<E>::Get(L, idx);
            for (auto& x : *static_cast<V*>(c))
                if (x == e) return true;
            return false;
        } else {
            throw BindError("elements of " + name + " cannot be compared");
        }
    }
    void Clear(void*) const override { throw BindError(name + " has a fixed length"); }
};

template <class E, std::size_t N>
struct Stack<std::array<E, N>> {
    using V = std::array<E, N>;
    static const ArrayOps<V>* Ops() {
        static const ArrayOps<V>* ops = [] {
            auto* o = new ArrayOps<V>();
            // An array of three ints is named "int[3]".
            o->name = Stack<E>::Name() + "[" + std::to_string(N) + "]";
            return o;
        }();
        return ops;
    }
    static V* Ptr(lua_State* L, int i) { return static_cast<V*>(ToContainer(L, i, Ops())); }
    static bool Is(lua_State* L, int i) { return lua_istable(L, i) || Ptr(L, i); }
    static V Get(lua_State* L, int i) {
        if (V* p = Ptr(L, i)) return *p;
        // Value-initialized first, so missing elements have a defined value: for three ints, {5,
        // 6} gives 5, 6, 0.
        V out{};
        if (lua_isnoneornil(L, i)) return out;
        if (!lua_istable(L, i)) ArgError(L, i, Name());
        for (std::size_t k = 0; k < N; ++k) {
            lua_rawgeti(L, i, static_cast<lua_Integer>(k + 1));
            // A hole or a short table keeps the default, and elements past N are not read.
            if (!lua_isnil(L, -1)) out[k] = Stack<E>::Get(L, -1);
            lua_pop(L, 1);
        }
        return out;
    }
    static void Push(lua_State* L, const V& v) {
        auto p = std::make_shared<V>(v);
        PushContainer(L, p.get(), Ops(), p, false);
    }
    static void PushRef(lua_State* L, V& v, std::shared_ptr<void> hold) { PushContainer(L, &v, Ops(), std::move(hold), false); }
    static std::string Name() { return Ops()->name; }
};

template <class M>
struct DictOps final : ContainerOps {
    using E = typename M::mapped_type;
    DictOps() { cpp = &typeid(M); }
    std::size_t Size(void* c) const override { return static_cast<M*>(c)->size(); }
    // Dictionaries have no positions, so the index operations do nothing here and elements go
    // through PushKey, SetKey, RemoveKey and Next.
    void PushAt(lua_State*, void*, std::size_t, const std::shared_ptr<void>&) const override {}
    void SetAt(lua_State*, void*, std::size_t, int) const override {}
    void Add(lua_State*, void*, int) const override {}
    bool Remove(lua_State*, void*, int) const override { return false; }
    bool Contains(lua_State* L, void* c, int idx) const override {
        // Tests for the key, not for a value as the lists do.
        return static_cast<M*>(c)->count(Stack<std::string>::Get(L, idx)) > 0;
    }
    void Clear(void* c) const override { static_cast<M*>(c)->clear(); }
    bool PushKey(lua_State* L, void* c, const std::string& k, const std::shared_ptr<void>& hold) const override {
        auto& m = *static_cast<M*>(c);
        auto it = m.find(k);
        if (it == m.end()) return false;
        PushElement(L, it->second, hold);
        return true;
    }
    // Inserts the key or replaces its value. The right side of an assignment is evaluated first
    // since C++17, so a value that cannot be converted does not leave a new empty entry behind.
    void SetKey(lua_State* L, void* c, const std::string& k, int idx) const override {
        (*static_cast<M*>(c))[k] = Stack<E>::Get(L, idx);
    }
    bool RemoveKey(void* c, const std::string& k) const override { return static_cast<M*>(c)->erase(k) > 0; }
    // Keeps no iterator between steps: it finds the last key again and moves one past it. A script
    // may therefore change values while iterating, but removing the key it stands on ends the
    // loop, as the key is no longer found. The order is the map's own.
    bool Next(lua_State* L, void* c, const std::string* after, const std::shared_ptr<void>& hold) const override {
        auto& m = *static_cast<M*>(c);
        auto it = m.begin();
        if (after) {
            it = m.find(*after);
            if (it == m.end()) return false;
            ++it;
        }
        if (it == m.end()) return false;
        lua_pushlstring(L, it->first.data(), it->first.size());
        PushElement(L, it->second, hold);
        return true;
    }
};

template <class M>
struct Stack<M, std::enable_if_t<IsMap<M>::value>> {
    using E = typename M::mapped_type;
    static const DictOps<M>* Ops() {
        static DictOps<M>* ops = [] {
            auto* o = new DictOps<M>();
            o->name = "Dictionary<string," + Stack<E>::Name() + ">";
            return o;
        }();
        return ops;
    }
    static M* Ptr(lua_State* L, int i) { return static_cast<M*>(ToContainer(L, i, Ops())); }
    static bool Is(lua_State* L, int i) { return lua_istable(L, i) || Ptr(L, i); }
    static M Get(lua_State* L, int i) {
        if (M* p = Ptr(L, i)) return *p;
        if (lua_isnoneornil(L, i)) return {};
        if (!lua_istable(L, i)) ArgError(L, i, Name());
        M out;
        // The key pushed next would shift a negative index, so the table's position is made
        // absolute first.
        int t = lua_absindex(L, i);
        lua_pushnil(L);
        while (lua_next(L, t)) {
            // Entries with other keys are skipped. The type is tested before lua_tostring because
            // that call would turn a numeric key into a string in place and confuse lua_next.
            if (lua_type(L, -2) == LUA_TSTRING) out[lua_tostring(L, -2)] = Stack<E>::Get(L, -1);
            // Takes off the value and leaves the key, which lua_next needs to find the following
            // entry.
            lua_pop(L, 1);
        }
        return out;
    }
    static void Push(lua_State* L, const M& v) {
        auto p = std::make_shared<M>(v);
        PushContainer(L, p.get(), Ops(), p, true);
    }
    static void PushRef(lua_State* L, M& v, std::shared_ptr<void> hold) { PushContainer(L, &v, Ops(), std::move(hold), true); }
    static std::string Name() { return Ops()->name; }
};

// ---- functions ----
template <>
struct Stack<LuaFunction> {
    // For overload matching a function or nil will do. Get is wider and also takes a value whose
    // metatable has __call.
    static bool Is(lua_State* L, int i) { return lua_isnil(L, i) || lua_isfunction(L, i); }
    static LuaFunction Get(lua_State* L, int i) {
        if (lua_isnoneornil(L, i)) return {};
        if (!lua_isfunction(L, i) && !luaL_getmetafield(L, i, "__call")) ArgError(L, i, "function");
        if (!lua_isfunction(L, i)) lua_pop(L, 1);
        return MakeFunction(L, i);
    }
    static void Push(lua_State* L, const LuaFunction& f) { f.Push(L); }
    static std::string Name() { return "function"; }
};

// Calls a Lua function with host arguments (LuaCall.h holds the definition, used here too).
template <class R, class... A>
struct LuaCaller {
    // Being a named type and not a lambda, it can be found again inside a std::function, which is
    // how Push recovers the script's function. The copy of f keeps the Lua reference alive for as
    // long as the std::function exists.
    LuaFunction f;
    R operator()(A... a) const { return f.template Call<R>(a...); }
};

template <class R, class... A>
int HostFunctionThunk(lua_State* L);

template <class R, class... A>
void PushHostFunction(lua_State* L, std::function<R(A...)> fn);

template <class T>
std::string ParamNames();

template <class R, class... A>
struct Stack<std::function<R(A...)>> {
    using F = std::function<R(A...)>;
    static bool Is(lua_State* L, int i) { return Stack<LuaFunction>::Is(L, i); }
    static F Get(lua_State* L, int i) {
        LuaFunction f = Stack<LuaFunction>::Get(L, i);
        // Nil becomes an empty std::function, so the host can test it instead of calling something
        // that does nothing.
        if (!f) return {};
        return LuaCaller<R, A...>{std::move(f)};
    }
    static void Push(lua_State* L, const F& fn) {
        if (!fn) return lua_pushnil(L);
        // A function that came from Lua with this same signature goes back as the original, which
        // keeps its identity and avoids a trip through the host on each call. Others are wrapped
        // by PushHostFunction.
        if (auto* c = fn.template target<LuaCaller<R, A...>>()) return c->f.Push(L);
        PushHostFunction<R, A...>(L, fn);
    }
    static std::string Name();
};

template <class R, class... A>
struct Stack<Delegate<R(A...)>> {
    using D = Delegate<R(A...)>;
    static bool Is(lua_State* L, int i) { return Stack<LuaFunction>::Is(L, i); }
    static D Get(lua_State* L, int i) {
        LuaFunction f = Stack<LuaFunction>::Get(L, i);
        if (!f) return {};
        // Read before f is moved away. Afterwards f is empty and its identity null, and an entry
        // without a key cannot be removed with -=.
        const void* key = f.identity();
        return D(typename D::Fn(LuaCaller<R, A...>{std::move(f)}), key);
    }
    static void Push(lua_State* L, const D& d) {
        if (!d) return lua_pushnil(L);
        // A single handler is pushed as itself, so one set by a script comes back as the same Lua
        // function.
        if (d.Count() == 1) return Stack<std::function<R(A...)>>::Push(L, d.entries().front().fn);
        // Several handlers are joined into one function over a copy of the delegate; handlers
        // added to or removed from the host's delegate later do not affect it.
        PushHostFunction<R, A...>(L, std::function<R(A...)>([d](A... a) -> R { return d(a...); }));
    }
    static std::string Name() { return Stack<std::function<R(A...)>>::Name(); }
};

// ---- element and field pushing ----
template <class E>
void PushElement(lua_State* L, E& e, const std::shared_ptr<void>& hold) {
    using D = std::remove_cv_t<E>;
    // Exported objects go by reference whether const or not. Lists, arrays and dictionaries do so
    // when they can be changed; a const one is copied, so the script's changes stay in its copy.
    constexpr bool kMutable = !std::is_const_v<E>;
    if constexpr (kIsObject<D>) PushPtr(L, &e, hold);
    else if constexpr (kMutable && ((IsVector<D>::value && !kIsBytes<D>) || IsStdArray<D>::value)) Stack<D>::PushRef(L, e, hold);
    else if constexpr (kMutable && IsMap<D>::value) Stack<D>::PushRef(L, e, hold);
    else Stack<D>::Push(L, static_cast<const D&>(e));
}

// ---- parameters of exported functions ----
// Stored: what is kept for the call; Pass: what the host function receives; kArgs: Lua values taken.
template <class P, class = void>
struct Param {  // by value or const reference
    using D = std::remove_cvref_t<P>;
    using Stored = D;
    // How many Lua arguments the parameter uses up. Offsets and ArityOf add these up, so a
    // parameter with 0 shifts nothing after it.
    static constexpr int kArgs = 1;
    static bool Is(lua_State* L, int i) { return Stack<D>::Is(L, i); }
    static Stored Get(lua_State* L, int i) { return Stack<D>::Get(L, i); }
    // A const reference looks at the stored value, which lives in the argument tuple until the
    // call is over. A by-value parameter is moved out of it, which works because a stored argument
    // is passed once.
    static P Pass(Stored& s) {
        if constexpr (std::is_reference_v<P>) return s;
        else return std::move(s);
    }
    static int PushOut(lua_State*, Stored&) { return 0; }
    static std::string Name() { return Stack<D>::Name(); }
};

template <>
struct Param<lua_State*> {
    using Stored = lua_State*;
    // Takes no argument from the script, and its empty name keeps it out of the printed signature.
    static constexpr int kArgs = 0;
    static bool Is(lua_State*, int) { return true; }
    static Stored Get(lua_State* L, int) { return L; }
    static lua_State* Pass(Stored s) { return s; }
    static int PushOut(lua_State*, Stored&) { return 0; }
    static std::string Name() { return {}; }
};

template <class T>
struct Param<LuaOut<T>> {
    using Stored = T;
    static constexpr int kArgs = 0;
    static bool Is(lua_State*, int) { return true; }
    // The host function starts from a default value, not from anything the script passed; PushOut
    // pushes what it holds after the call.
    static Stored Get(lua_State*, int) { return T{}; }
    static LuaOut<T> Pass(Stored& s) { return {&s}; }
    static int PushOut(lua_State* L, Stored& s) {
        Stack<T>::Push(L, s);
        return 1;
    }
    static std::string Name() { return "out " + Stack<T>::Name(); }
};

// An exported type named by the script: a type table (Engine.Transform) or its name.
struct LuaTypeArg {
    const TypeInfo* type;
};
template <>
struct Param<LuaTypeArg> {
    using Stored = LuaTypeArg;
    static constexpr int kArgs = 1;
    // TypeFromLua gives null for a value that names no exported type, which rules the overload out
    // here and is an argument error in Get.
    static bool Is(lua_State* L, int i) { return TypeFromLua(L, i) != nullptr; }
    static Stored Get(lua_State* L, int i) {
        const TypeInfo* t = TypeFromLua(L, i);
        if (!t) ArgError(L, i, "an exported type");
        return {t};
    }
    static LuaTypeArg Pass(Stored s) { return s; }
    static int PushOut(lua_State*, Stored&) { return 0; }
    static std::string Name() { return "type"; }
};

// Exported classes by reference or pointer.
template <class P>
struct Param<P, std::enable_if_t<(std::is_reference_v<P> || std::is_pointer_v<P>) &&
                                 kIsObject<std::remove_cv_t<std::remove_pointer_t<std::remove_reference_t<P>>>>>> {
    using T = std::remove_pointer_t<std::remove_reference_t<P>>;  // may be const
    using Stored = T*;
    static constexpr int kArgs = 1;
    // A pointer parameter takes nil as null, while a reference refuses it, so a host function
    // taking T& can count on an object.
    static constexpr bool kNullable = std::is_pointer_v<P>;
    static bool Is(lua_State* L, int i) {
        return (kNullable && lua_isnil(L, i)) || Stack<std::remove_cv_t<T>>::Is(L, i);
    }
    // Just the raw pointer is kept for the call. The argument's userdata stays on the stack
    // meanwhile and holds the owner, if it has one.
    static Stored Get(lua_State* L, int i) { return GetPtr<T>(L, i, kNullable); }
    static P Pass(Stored s) {
        if constexpr (kNullable) return s;
        else return *s;
    }
    static int PushOut(lua_State*, Stored&) { return 0; }
    static std::string Name() { return TypeNameOf<std::remove_cv_t<T>>(); }
};

// Value types by non-const reference or pointer: the caller's own value object, written in place.
template <class P>
struct Param<P, std::enable_if_t<((std::is_lvalue_reference_v<P> && !std::is_const_v<std::remove_reference_t<P>>) ||
                                  std::is_pointer_v<P>) &&
                                 IsValueType<std::remove_cv_t<std::remove_pointer_t<std::remove_reference_t<P>>>>::value>> {
    using T = std::remove_cv_t<std::remove_pointer_t<std::remove_reference_t<P>>>;
    using Stored = T*;
    static constexpr int kArgs = 1;
    static constexpr bool kNullable = std::is_pointer_v<P>;
    static bool Is(lua_State* L, int i) { return (kNullable && lua_isnil(L, i)) || Stack<T>::Is(L, i); }
    static Stored Get(lua_State* L, int i) {
        if (kNullable && lua_isnoneornil(L, i)) return nullptr;
        // Points into the script's userdata, so writes by the host function are seen by the script
        // without an extra result. A const T& parameter does not come here; it uses the general
        // Param and reads a copy.
        return &Stack<T>::Ref(L, i);
    }
    static P Pass(Stored s) {
        if constexpr (kNullable) return s;
        else return *s;
    }
    static int PushOut(lua_State*, Stored&) { return 0; }
    static std::string Name() { return "ref " + Stack<T>::Name(); }
};

// Host lists and dictionaries by non-const reference: the caller's container, changed in place.
template <class P>
struct Param<P, std::enable_if_t<std::is_lvalue_reference_v<P> && !std::is_const_v<std::remove_reference_t<P>> &&
                                 ((IsVector<std::remove_reference_t<P>>::value && !kIsBytes<std::remove_reference_t<P>>) ||
                                  IsStdArray<std::remove_reference_t<P>>::value || IsMap<std::remove_reference_t<P>>::value)>> {
    using T = std::remove_reference_t<P>;
    using Stored = T*;
    static constexpr int kArgs = 1;
    // A Lua table is refused, although it would do for a by-value list: it would have to be
    // converted, and the function's changes would then go to the temporary.
    static bool Is(lua_State* L, int i) { return Stack<T>::Ptr(L, i) != nullptr; }
    static Stored Get(lua_State* L, int i) {
        T* p = Stack<T>::Ptr(L, i);
        if (!p) ArgError(L, i, Stack<T>::Name());
        return p;
    }
    static P Pass(Stored s) { return *s; }
    static int PushOut(lua_State*, Stored&) { return 0; }
    static std::string Name() { return "ref " + Stack<T>::Name(); }
};

// Other non-const references (numbers, strings, Bytes, enums): out-parameters.
template <class P>
struct Param<P, std::enable_if_t<std::is_lvalue_reference_v<P> && !std::is_const_v<std::remove_reference_t<P>> &&
                                 (std::is_arithmetic_v<std::remove_reference_t<P>> ||
                                  std::is_enum_v<std::remove_reference_t<P>> ||
                                  std::is_same_v<std::remove_reference_t<P>, std::string> ||
                                  kIsBytes<std::remove_reference_t<P>>)>> {
    using T = std::remove_reference_t<P>;
    using Stored = T;
    // No argument is expected, so a host function (int, std::string&) is called from Lua with one
    // argument, and the string comes back as an extra result.
    static constexpr int kArgs = 0;
    static bool Is(lua_State*, int) { return true; }
    static Stored Get(lua_State*, int) { return T{}; }
    static P Pass(Stored& s) { return s; }
    static int PushOut(lua_State* L, Stored& s) {
        Stack<T>::Push(L, s);
        return 1;
    }
    static std::string Name() { return "out " + Stack<T>::Name(); }
};

// ---- results ----
template <class R>
void PushResult(lua_State* L, R&& r) {
    using D = std::remove_cvref_t<R>;
    // Pointers and lvalue references to exported objects keep their identity. They are pushed with
    // no `hold`, so an owner is known just where PushPtr finds one or the object already has a
    // userdata.
    if constexpr (std::is_pointer_v<D> && kIsObject<std::remove_cv_t<std::remove_pointer_t<D>>>) {
        PushPtr(L, r, {});
    } else if constexpr (std::is_lvalue_reference_v<R> && kIsObject<D>) {
        PushPtr(L, &r, {});
    } else if constexpr (std::is_lvalue_reference_v<R> && !std::is_const_v<std::remove_reference_t<R>> &&
                         ((IsVector<D>::value && !kIsBytes<D>) || IsStdArray<D>::value || IsMap<D>::value)) {
        // A mutable reference to a container exposes the host's own container, which has to
        // outlive the script's use of it since nothing here keeps it alive. Returning a const
        // reference gives the script a copy.
        Stack<D>::PushRef(L, r, {});
    } else if constexpr (std::is_lvalue_reference_v<R>) {
        Stack<D>::Push(L, static_cast<const D&>(r));
    } else {
        // A result by value is moved, so a large list or an exported object is not copied on its
        // way to Lua.
        Stack<D>::Push(L, std::move(r));
    }
}

template <class R>
std::string ResultName() {
    using D = std::remove_cvref_t<R>;
    if constexpr (std::is_void_v<R>) return {};
    else if constexpr (std::is_pointer_v<D>) return TypeNameOf<std::remove_cv_t<std::remove_pointer_t<D>>>();
    else return Stack<D>::Name();
}

template <class T>
std::string TypeNameOf() {
    std::string out;
    PushTypeName(out, typeid(T));
    return out;
}

// ---- function traits ----
template <class... A>
struct TypeList {};

template <class F, class = void>
struct FnTraits;
template <class R, class... A>
struct FnTraits<R (*)(A...)> {
    using Ret = R;
    using Args = TypeList<A...>;
};
// noexcept is part of a function's type since C++17, so these signatures need specializations of
// their own, here and for member functions.
template <class R, class... A>
struct FnTraits<R (*)(A...) noexcept> : FnTraits<R (*)(A...)> {};
// Self becomes an ordinary first parameter, and std::invoke accepts an object reference in that
// place. On a value type a non-const method therefore gets C& and changes the script's own value.
template <class R, class C, class... A>
struct FnTraits<R (C::*)(A...)> {
    using Ret = R;
    using Args = TypeList<C&, A...>;
};
// Self is const C& here, so for a value type a const method runs on a copy, and for an exported
// class on the object itself.
template <class R, class C, class... A>
struct FnTraits<R (C::*)(A...) const> {
    using Ret = R;
    using Args = TypeList<const C&, A...>;
};
template <class R, class C, class... A>
struct FnTraits<R (C::*)(A...) noexcept> : FnTraits<R (C::*)(A...)> {};
template <class R, class C, class... A>
struct FnTraits<R (C::*)(A...) const noexcept> : FnTraits<R (C::*)(A...) const> {};
template <class M>
struct LambdaTraits;
// Reads the parameters from the call operator and leaves out the closure type, as no self is
// passed from Lua. The operator's address must be unambiguous, so a generic lambda or an
// overloaded operator() does not fit.
template <class R, class C, class... A>
struct LambdaTraits<R (C::*)(A...) const> {
    using Ret = R;
    using Args = TypeList<A...>;
};
template <class R, class C, class... A>
struct LambdaTraits<R (C::*)(A...)> {
    using Ret = R;
    using Args = TypeList<A...>;
};
template <class F>
struct FnTraits<F, std::void_t<decltype(&F::operator())>> : LambdaTraits<decltype(&F::operator())> {};

template <class... A>
constexpr std::array<int, sizeof...(A)> Offsets() {
    // Each entry is the sum of the kArgs before it. For (int, LuaOut<int>, float) the counts are
    // 1, 0, 1 and the offsets 0, 1, 1: the float is the second Lua argument, and the out-parameter
    // ignores its offset.
    std::array<int, sizeof...(A)> a{};
    [[maybe_unused]] int o = 0;
    [[maybe_unused]] std::size_t i = 0;
    ((a[i++] = o, o += Param<A>::kArgs), ...);
    return a;
}
template <class... A>
constexpr int ArityOf() {
    return (0 + ... + Param<A>::kArgs);
}

template <class... A>
std::string ParamList(bool dropSelf = false) {
    std::string s = "(";
    bool first = true;
    int skip = dropSelf ? 1 : 0;
    [[maybe_unused]] auto add = [&](int args, const std::string& n) {
        // Tested before the skip below, so a leading lua_State* does not use up the skip meant for
        // self. With dropSelf, (C&, int, std::string&) gives "(int)".
        if (args == 0) return;  // out-parameters and the state are not passed from Lua
        if (skip > 0) {
            --skip;
            return;
        }
        s += (first ? "" : ", ") + n;
        first = false;
    };
    (add(Param<A>::kArgs, Param<A>::Name()), ...);
    return s + ")";
}

// Calls `fn` with arguments read from the stack starting at `first`; pushes the result and the
// out-parameters; returns how many values it pushed.
template <class R, class... A, class F, std::size_t... I>
int InvokeFromStack(lua_State* L, [[maybe_unused]] int first, const F& fn, std::index_sequence<I...>) {
    // The offsets are constants, so an argument's stack position is first plus a number known at
    // compile time.
    [[maybe_unused]] constexpr auto off = Offsets<A...>();
    // Braces make the conversions run from left to right, and they are finished before the
    // function is called; a bad argument therefore stops the call before the host function has
    // done anything.
    std::tuple<typename Param<A>::Stored...> st{Param<A>::Get(L, first + off[I])...};
    int n = 0;
    if constexpr (std::is_void_v<R>) {
        std::invoke(fn, Param<A>::Pass(std::get<I>(st))...);
    } else {
        // The return value goes first and the out-parameters follow in parameter order: bool
        // f(int, std::string&) leaves the bool and then the string, and 2 is returned.
        PushResult<R>(L, std::invoke(fn, Param<A>::Pass(std::get<I>(st))...));
        n = 1;
    }
    ((n += Param<A>::PushOut(L, std::get<I>(st))), ...);
    return n;
}

template <class F, class R, class ArgList>
struct FnInvoker;
template <class F, class R, class... A>
struct FnInvoker<F, R, TypeList<A...>> final : Invoker {
    F fn;
    explicit FnInvoker(F f) : fn(std::move(f)) {}
    int LuaArity() const override { return ArityOf<A...>(); }
    bool Accepts(lua_State* L, int first, int nargs) const override {
        // The count has to match exactly, as C++ default arguments are not part of a function's
        // type. A shorter form needs an overload of its own.
        if (nargs != ArityOf<A...>()) return false;
        return AcceptsImpl(L, first, std::index_sequence_for<A...>{});
    }
    template <std::size_t... I>
    bool AcceptsImpl([[maybe_unused]] lua_State* L, [[maybe_unused]] int first, std::index_sequence<I...>) const {
        [[maybe_unused]] constexpr auto off = Offsets<A...>();
        // Stops at the first argument that does not fit. A function without parameters accepts,
        // since the fold starts from true.
        return (true && ... && Param<A>::Is(L, first + off[I]));
    }
    int Call(lua_State* L, int first) const override {
        // Does not repeat the Accepts test; arguments that do not fit are reported by the
        // conversions themselves.
        return InvokeFromStack<R, A...>(L, first, fn, std::index_sequence_for<A...>{});
    }
    std::string Signature(bool dropSelf) const override {
        std::string s = ParamList<A...>(dropSelf);
        // Starts with the return type, and the next line adds the out-parameters with "out " cut
        // off by substr(4). For bool f(int, std::string&) the text is "(int) -> bool, string".
        std::string r = ResultName<R>();
        ((Param<A>::kArgs == 0 && !Param<A>::Name().empty() ? (void)(r += (r.empty() ? "" : ", ") + Param<A>::Name().substr(4)) : (void)0), ...);
        return r.empty() ? s : s + " -> " + r;
    }
};

template <class F>
std::unique_ptr<Invoker> MakeInvoker(F fn) {
    using Tr = FnTraits<F>;
    // Since fn is taken by value, a plain function arrives as a pointer, which is the form
    // FnTraits matches. The signature is settled here, and callers afterwards see just the Invoker
    // interface.
    return std::make_unique<FnInvoker<F, typename Tr::Ret, typename Tr::Args>>(std::move(fn));
}

// ---- host functions given to Lua as values ----
struct HostFunctionBox {
    // The virtual destructor lets a holder be destroyed through this base, whatever its signature.
    virtual ~HostFunctionBox() = default;
};
template <class R, class... A>
struct HostFunctionHolder final : HostFunctionBox {
    std::function<R(A...)> fn;
};
void* NewHostFunctionUserdata(lua_State* L, std::size_t size);  // pushes a userdata with a __gc that runs the destructor
int ProtectedCall(lua_State* L, const char* what, int (*body)(lua_State*, void*), void* data);

template <class R, class... A>
int HostFunctionThunk(lua_State* L) {
    // The closure's upvalue is a userdata that stores a pointer to the holder. The cast back is
    // right because PushHostFunction pairs this thunk with a holder of the same R and A.
    auto* h = static_cast<HostFunctionHolder<R, A...>*>(
        *static_cast<HostFunctionBox**>(lua_touserdata(L, lua_upvalueindex(1))));
    // The body has no captures, so it converts to the plain function pointer ProtectedCall takes,
    // and the holder travels in the void pointer. Arguments start at 1, as there is no self.
    return ProtectedCall(L, "host function", [](lua_State* L2, void* d) -> int {
        auto* holder = static_cast<HostFunctionHolder<R, A...>*>(d);
        return InvokeFromStack<R, A...>(L2, 1, holder->fn, std::index_sequence_for<A...>{});
    }, h);
}

template <class R, class... A>
void PushHostFunction(lua_State* L, std::function<R(A...)> fn) {
    // The userdata has room for just a pointer, while the holder lives on the C++ heap.
    void* mem = NewHostFunctionUserdata(L, sizeof(HostFunctionHolder<R, A...>*));
    auto* holder = new HostFunctionHolder<R, A...>();
    holder->fn = std::move(fn);
    *static_cast<HostFunctionBox**>(mem) = holder;
    // Takes the userdata off the stack as the closure's first upvalue, so the holder lives for as
    // long as Lua can still call the function.
    lua_pushcclosure(L, &HostFunctionThunk<R, A...>, 1);
}

template <class R, class... A>
std::string Stack<std::function<R(A...)>>::Name() {
    // A callback taking an int and a string and returning bool is named "function(int, string) ->
    // bool".
    std::string s = "function" + ParamList<A...>();
    if constexpr (!std::is_void_v<R>) s += " -> " + Stack<std::remove_cvref_t<R>>::Name();
    return s;
}

}  // namespace luab

// ---- calls from the host into Lua ----
namespace luab {
lua_State* CallState(const Ref& ref);             // the live state, or throws LuaError
inline lua_State* LiveState(const Ref& ref) {
    // The common case is settled inline by reading the state handle, which the core held by the
    // Ref keeps alive. A state that is gone or closing goes to CallState for the error.
    if (ref.state && ref.state->L && !ref.state->closing) [[likely]] return ref.state->L;
    return CallState(ref);
}
int Traceback(lua_State* L);                      // message handler: message plus traceback
[[noreturn]] void ThrowCallError(lua_State* L, int handlerIdx);
struct TopGuard {
    lua_State* L;
    int top;
    // Runs after the return value has been built and also when the conversion throws, so the
    // result leaves the stack either way.
    ~TopGuard() { lua_settop(L, top); }
};
template <class A>
void PushArg(lua_State* L, const A& a) {
    // String literals are deduced as char arrays and pushed up to their zero byte. Exported
    // objects are pushed by address, so the script works on the host's object and not on a copy.
    if constexpr (std::is_array_v<A>) lua_pushstring(L, a);
    else if constexpr (std::is_pointer_v<A> && kIsObject<std::remove_cv_t<std::remove_pointer_t<A>>>) PushPtr(L, a, {});
    else if constexpr (kIsObject<A>) PushPtr(L, &a, {});
    else Stack<A>::Push(L, a);
}
template <class R>
R ResultFrom(lua_State* L, int idx) {
    if constexpr (std::is_arithmetic_v<R> && !std::is_same_v<R, bool>) {
        // lua_pcall fills a missing result with nil, so a script function that returns nothing
        // counts as 0 for a numeric R. Other types follow their own reader, where nil may be an
        // error.
        if (lua_isnil(L, idx)) return R{};
    }
    return Stack<R>::Get(L, idx);
}
}  // namespace luab

namespace luab {
// The traceback handler of a call from the host. A state keeps one at the bottom of its stack, which
// a call made outside any Lua frame (the frame loop's) uses in place: it then costs one check and
// nothing to undo. Elsewhere one is pushed; `top` is then the stack top to restore (else -1).
struct CallFrame {
    // These defaults describe the handler kept at slot 1; a top of -1 says that nothing was pushed
    // and nothing has to be taken off.
    int handler = 1;
    int top = -1;
    explicit CallFrame(lua_State* L) {
        // Inside a C function called from Lua, slot 1 is that function's own first argument, so
        // the test fails there and a handler is pushed.
        if (lua_tocfunction(L, 1) == &Traceback) return;
        lua_pushcfunction(L, &Traceback);
        // The handler's index must be absolute, as the callee and arguments come on top of it.
        // With 4 values on the stack the handler becomes 5 and top is 4.
        handler = lua_gettop(L);
        top = handler - 1;
    }
    // The top before the call, once `above` values sit over it.
    int TopBelow(lua_State* L, int above) const { return top >= 0 ? top : lua_gettop(L) - above; }
};
// Pushes the arguments; a failed push takes the callee (with the `below` values under it) and the
// arguments pushed so far off again.
template <class... A>
void PushArgs(lua_State* L, const CallFrame& frame, int below, const A&... args) {
    // Counts what this call has put on the stack, and goes up after a push has succeeded. With the
    // kept handler in slot 1, a callee and one good argument make the height 3 and the count 2, so
    // a failing second argument brings the stack back to 1.
    int pushed = 1 + below;  // the callee
    try {
        ((PushArg(L, args), ++pushed), ...);
    } catch (...) {
        lua_settop(L, frame.TopBelow(L, pushed));
        throw;
    }
}
}  // namespace luab

template <class R, class... A>
R LuaFunction::Call(const A&... args) const {
    if (!ref_) {
        if constexpr (std::is_void_v<R>) return;
        else return R{};
    }
    lua_State* L = luab::LiveState(*ref_);
    // Must come before the callee is pushed, since lua_pcall needs the handler to lie below it.
    const luab::CallFrame frame(L);
    lua_rawgeti(L, LUA_REGISTRYINDEX, ref_->ref);
    luab::PushArgs(L, frame, 0, args...);
    constexpr int results = std::is_void_v<R> ? 0 : 1;
    // A failed lua_pcall leaves a single error message in place of the callee and arguments. The
    // index passed on is one above the height to restore: a pushed handler's own slot, or the
    // message's slot when the kept handler was used.
    if (lua_pcall(L, static_cast<int>(sizeof...(A)), results, frame.handler) != LUA_OK)
        luab::ThrowCallError(L, frame.TopBelow(L, 1) + 1);  // leaves the stack at the top before the call
    if constexpr (std::is_void_v<R>) {
        // With no results requested, just a handler pushed by this call can be left over.
        if (frame.top >= 0) lua_settop(L, frame.top);
    } else {
        // Worked out while the one result is on top, before the conversion can push anything more.
        // The guard then removes the result, and the handler if one was pushed.
        const int top = frame.TopBelow(L, 1);
        luab::TopGuard guard{L, top};
        return luab::ResultFrom<R>(L, -1);
    }
}

template <class... A>
bool LuaState::CallPath(std::string_view dottedPath, const A&... args) const {
    lua_State* L = this->L();
    // False means that nothing was called, for want of a state or of a target at the path. An
    // error inside the script is thrown as LuaError instead.
    if (!L) return false;
    const luab::CallFrame frame(L);
    if (!PushPath(dottedPath)) {
        // Takes off a pushed handler. With the kept one nothing is undone, so PushPath has to
        // leave the stack as it found it when it fails.
        if (frame.top >= 0) lua_settop(L, frame.top);
        return false;
    }
    luab::PushArgs(L, frame, 0, args...);
    if (lua_pcall(L, static_cast<int>(sizeof...(A)), 0, frame.handler) != LUA_OK)
        luab::ThrowCallError(L, frame.TopBelow(L, 1) + 1);
    if (frame.top >= 0) lua_settop(L, frame.top);
    return true;
}

template <class... A>
bool LuaState::CallPath(LuaPath& path, const A&... args) const {
    lua_State* L = this->L();
    if (!L) return false;
    const luab::CallFrame frame(L);
    // The count is needed again below, both to undo a failed push and to clear the stack after the
    // call. A negative count means that the path led nowhere.
    const int steps = PushPathSteps(path);  // the tables walked stay under the callee until the end
    if (steps < 0) {
        if (frame.top >= 0) lua_settop(L, frame.top);
        return false;
    }
    luab::PushArgs(L, frame, steps, args...);
    if (lua_pcall(L, static_cast<int>(sizeof...(A)), 0, frame.handler) != LUA_OK)
        luab::ThrowCallError(L, frame.TopBelow(L, 1 + steps) + 1);
    // Clears the walked tables. A pushed handler goes with them through its saved top; otherwise a
    // negative index drops exactly `steps` values: for 2 tables, -3 makes the third value from the
    // top the new top.
    lua_settop(L, frame.top >= 0 ? frame.top : -steps - 1);
    return true;
}

// A typed host function for the callable at a dotted path; empty when nothing callable is there.
template <class Sig>
struct TypedGetter;
// Splits the signature into result and parameter types, which a member template taking just Sig
// cannot do by itself.
template <class R, class... A>
struct TypedGetter<R(A...)> {
    static std::function<R(A...)> Get(const LuaState& lua, std::string_view path) {
        // The function is looked up once and held by reference, so assigning another function to
        // the path later does not change what the returned one calls.
        LuaFunction f = lua.GetFunction(path);
        if (!f) return {};
        return luab::LuaCaller<R, A...>{std::move(f)};
    }
};
template <class Sig>
std::function<Sig> LuaState::GetFunctionAs(std::string_view dottedPath) const {
    return TypedGetter<Sig>::Get(*this, dottedPath);
}

}  // namespace kz9::engine
