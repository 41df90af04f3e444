#pragma once
// Exporting host types to Lua. Include only from a subsystem's LuaExports.cpp (and tests): it pulls
// in the binding layer's templates. See docs/lua-binding.md for a complete example.
//
//   KZ9_LUA_EXPORTS(Net) {                       // `x` is the LuaExports being filled
//       x.Class<ProtoLayer>("ProtoLayer")
//           .Ctor<int, float>()                   // ProtoLayer(1024, heart) from Lua
//           .Describe()                           // every described public member
//           .Method("SendBytes", &ProtoLayer::SendBytes)
//           .StaticMethod("Version", &ProtoLayer::Version);
//   }
#include <boost/describe.hpp>
#include <boost/mp11/algorithm.hpp>

#include <string>
#include <type_traits>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/core/FieldTable.h"
#include "engine/lua/LuaStack.h"

namespace kz9::engine {

class LuaExports;

namespace luab {

template <class T>
T* SelfPtr(lua_State* L, int idx, std::shared_ptr<void>* hold) {
    if constexpr (IsValueType<T>::value) {
        return &Stack<T>::Ref(L, idx);
    } else {
        ObjectBox* box = nullptr;
        T* p = GetPtr<T>(L, idx, false, &box);
        if (hold && box->hold) *hold = std::shared_ptr<void>(box->hold, p);
        return p;
    }
}

template <class T, class M>
struct FieldAccessor final : Accessor {
    M T::*m;
    explicit FieldAccessor(M T::*mp) : m(mp) {
        using D = std::remove_cv_t<M>;
        if constexpr (!IsValueType<T>::value && (std::is_arithmetic_v<D> || std::is_enum_v<D>)) fast = &Fast;
    }
    // Numbers of an object of exactly T: no conversion walk, nothing that can throw.
    static bool Fast(lua_State* L, const Accessor* a) {
        BoxHeader* h = ToBox(L, 1);
        if (!h || h->kind != BoxKind::Object || h->type != Slot<T>()) return false;
        const T* self = static_cast<const T*>(static_cast<ObjectBox*>(h)->ptr);
        Stack<std::remove_cv_t<M>>::Push(L, self->*(static_cast<const FieldAccessor*>(a)->m));
        return true;
    }
    void Get(lua_State* L, int selfIdx) const override {
        using D = std::remove_cv_t<M>;
        if constexpr (kIsObject<D> || IsVector<D>::value || IsStdArray<D>::value || IsMap<D>::value) {
            std::shared_ptr<void> hold;  // the element lives inside the object: keep it alive
            T* self = SelfPtr<T>(L, selfIdx, &hold);
            PushElement(L, self->*m, hold);
        } else {
            Stack<D>::Push(L, SelfPtr<T>(L, selfIdx, nullptr)->*m);
        }
    }
    void Set(lua_State* L, int selfIdx, int valueIdx) const override {
        if constexpr (std::is_const_v<M> || !std::is_copy_assignable_v<M>) {
            throw BindError("is read-only");
        } else {
            T* self = SelfPtr<T>(L, selfIdx, nullptr);
            self->*m = Stack<std::remove_cv_t<M>>::Get(L, valueIdx);
        }
    }
    bool ReadOnly() const override { return std::is_const_v<M> || !std::is_copy_assignable_v<M>; }
    std::string TypeName() const override { return Stack<std::remove_cv_t<M>>::Name(); }
};

template <class V>
struct StaticFieldAccessor final : Accessor {
    V* var;
    explicit StaticFieldAccessor(V* v) : var(v) {}
    void Get(lua_State* L, int) const override { PushElement(L, *var, {}); }
    void Set(lua_State* L, int, int valueIdx) const override {
        if constexpr (std::is_const_v<V> || !std::is_copy_assignable_v<V>) throw BindError("is read-only");
        else *var = Stack<std::remove_cv_t<V>>::Get(L, valueIdx);
    }
    bool ReadOnly() const override { return std::is_const_v<V> || !std::is_copy_assignable_v<V>; }
    std::string TypeName() const override { return Stack<std::remove_cv_t<V>>::Name(); }
};

// Getter and optional setter as invokers: instance ones take self then the value.
struct PropertyAccessor final : Accessor {
    std::unique_ptr<Invoker> get, set;
    bool isStatic = false;
    void Get(lua_State* L, int selfIdx) const override {
        int top = lua_gettop(L);
        int n = get->Call(L, isStatic ? top + 1 : selfIdx);
        if (n != 1) throw BindError("getter returned no value");
    }
    void Set(lua_State* L, int selfIdx, int valueIdx) const override {
        if (!set) throw BindError("is read-only");
        set->Call(L, isStatic ? valueIdx : selfIdx);
    }
    bool ReadOnly() const override { return !set; }
    std::string TypeName() const override {
        std::string s = get->Signature(false);
        auto p = s.find(" -> ");
        return p == std::string::npos ? s : s.substr(p + 4);
    }
};

Member& AddMember(TypeInfo& t, const std::string& name, MemberKind kind);
void AddFunction(const std::string& dottedName, std::unique_ptr<Invoker> inv);

template <class D, class B>
void* UpcastFn(void* p) {
    return static_cast<B*>(static_cast<D*>(p));
}
template <class T>
bool IsDestroyedFn(void* p);
template <class T>
std::shared_ptr<Component> AddComponentFn(GameObject& go) {
    return go.AddComponent<T>();
}

}  // namespace luab

template <class T>
class LuaClass {
public:
    explicit LuaClass(luab::TypeInfo& t) : t_(&t) {}

    // T derives from B (B exported too): B's members are reachable through T.
    template <class B>
    LuaClass& Base() {
        static_assert(std::is_base_of_v<B, T>, "Base<B>() needs T derived from B");
        t_->baseCpp = typeid(B);
        t_->toBase = &luab::UpcastFn<T, B>;
        return *this;
    }
    template <class C, class M>
    LuaClass& Field(const char* name, M C::*m) {
        static_assert(std::is_base_of_v<C, T>, "field of another class");
        auto& mb = luab::AddMember(*t_, name, luab::MemberKind::Field);
        mb.accessor = std::make_unique<luab::FieldAccessor<T, M>>(static_cast<M T::*>(m));
        return *this;
    }
    template <class V>
    LuaClass& StaticField(const char* name, V* var) {
        auto& mb = luab::AddMember(*t_, name, luab::MemberKind::StaticField);
        mb.accessor = std::make_unique<luab::StaticFieldAccessor<V>>(var);
        return *this;
    }
    // Read-only static value (constants such as TickCount).
    template <class V>
    LuaClass& Constant(const char* name, V value) {
        return StaticProperty(name, [value] { return value; });
    }
    // getter: member function or callable (const T&) -> V; setter: member function or (T&, V).
    template <class G>
    LuaClass& Property(const char* name, G getter) {
        return PropertyImpl(name, luab::MakeInvoker(std::move(getter)), nullptr, false);
    }
    template <class G, class S>
    LuaClass& Property(const char* name, G getter, S setter) {
        return PropertyImpl(name, luab::MakeInvoker(std::move(getter)), luab::MakeInvoker(std::move(setter)), false);
    }
    // getter: () -> V; setter: (V).
    template <class G>
    LuaClass& StaticProperty(const char* name, G getter) {
        return PropertyImpl(name, luab::MakeInvoker(std::move(getter)), nullptr, true);
    }
    template <class G, class S>
    LuaClass& StaticProperty(const char* name, G getter, S setter) {
        return PropertyImpl(name, luab::MakeInvoker(std::move(getter)), luab::MakeInvoker(std::move(setter)), true);
    }
    // Instance method: a member function, or a callable whose first parameter is T& / const T& / T*.
    // Registering a name again adds an overload (told apart by argument count, then kinds).
    template <class F>
    LuaClass& Method(const char* name, F fn) {
        luab::AddMember(*t_, name, luab::MemberKind::Method).overloads.push_back(luab::MakeInvoker(std::move(fn)));
        return *this;
    }
    template <class F>
    LuaClass& StaticMethod(const char* name, F fn) {
        luab::AddMember(*t_, name, luab::MemberKind::StaticMethod)
            .overloads.push_back(luab::MakeInvoker(std::move(fn)));
        return *this;
    }
    // A raw function: reads its own arguments from the stack, returns its result count. A C++
    // exception it throws becomes a Lua error.
    LuaClass& Raw(const char* name, lua_CFunction fn) {
        luab::AddMember(*t_, name, luab::MemberKind::Raw).raw = fn;
        return *this;
    }
    // Constructor from Lua: TypeTable(args...). Classes are made with std::make_shared<T>(args...),
    // value types as T(args...).
    template <class... A>
    LuaClass& Ctor() {
        if constexpr (luab::IsValueType<T>::value)
            return Factory([](A... a) { return T(a...); });
        else
            return Factory([](A... a) { return std::make_shared<T>(a...); });
    }
    // Constructor overload by a factory returning T, T*, or std::shared_ptr<T>.
    template <class F>
    LuaClass& Factory(F fn) {
        if (!t_->ctor) {
            t_->ctor = std::make_unique<luab::Member>();
            t_->ctor->name = "new";
            t_->ctor->owner = t_;
            t_->ctor->fullName = t_->name;
        }
        t_->ctor->overloads.push_back(luab::MakeInvoker(std::move(fn)));
        return *this;
    }
    // A metamethod of T's objects: "__add", "__sub", "__mul", "__div", "__unm", "__eq", "__lt",
    // "__le", "__tostring", "__len", "__concat".
    template <class F>
    LuaClass& Meta(const char* event, F fn) {
        luab::AddMember(*t_, event, luab::MemberKind::Meta).overloads.push_back(luab::MakeInvoker(std::move(fn)));
        return *this;
    }
    // T's own entries of its field table (engine/core/FieldTable.h) that scripts may see: data
    // members as fields, getters (with their setters) as properties. Bases export their own.
    LuaClass& Fields() {
        ForEachOwnField<T>([&](const auto& e) {
            if (!e.scriptVisible()) return;
            using E = std::remove_cvref_t<decltype(e)>;
            if constexpr (E::kIsMember && std::is_pointer_v<typename E::Value>) {
                // a raw object pointer crosses as a property
                auto m = e.get;
                if (e.writable()) Property(e.name, [m](const T& o) { return o.*m; }, [m](T& o, typename E::Value v) { o.*m = v; });
                else Property(e.name, [m](const T& o) { return o.*m; });
            } else if constexpr (E::kIsMember) {
                if (e.writable()) Field(e.name, e.get);
                else Property(e.name, [m = e.get](const T& o) { return o.*m; });
            } else if constexpr (!std::is_same_v<std::remove_cv_t<decltype(e.set)>, fields::NoSetter>) {
                Property(e.name, e.get, e.set);
            } else {
                Property(e.name, e.get);
            }
        });
        return *this;
    }
    // Every public member in T's Boost.Describe table: data members as fields (static ones as
    // static fields), member functions as methods (static ones as static methods).
    LuaClass& Describe() {
        namespace bd = boost::describe;
        if constexpr (bd::has_describe_members<T>::value) {
            boost::mp11::mp_for_each<bd::describe_members<T, bd::mod_public>>(
                [&](auto D) { Field(D.name, D.pointer); });
            boost::mp11::mp_for_each<bd::describe_members<T, bd::mod_public | bd::mod_static>>(
                [&](auto D) { StaticField(D.name, D.pointer); });
            boost::mp11::mp_for_each<bd::describe_members<T, bd::mod_public | bd::mod_function>>(
                [&](auto D) { Method(D.name, D.pointer); });
            boost::mp11::mp_for_each<bd::describe_members<T, bd::mod_public | bd::mod_static | bd::mod_function>>(
                [&](auto D) { StaticMethod(D.name, D.pointer); });
        }
        return *this;
    }

private:
    LuaClass& PropertyImpl(const char* name, std::unique_ptr<luab::Invoker> g, std::unique_ptr<luab::Invoker> s,
                           bool isStatic) {
        auto& mb = luab::AddMember(*t_, name, isStatic ? luab::MemberKind::StaticProperty : luab::MemberKind::Property);
        auto acc = std::make_unique<luab::PropertyAccessor>();
        acc->get = std::move(g);
        acc->set = std::move(s);
        acc->isStatic = isStatic;
        mb.accessor = std::move(acc);
        return *this;
    }
    luab::TypeInfo* t_;
};

template <class E>
class LuaEnum {
public:
    explicit LuaEnum(luab::TypeInfo& t) : t_(&t) {
        if constexpr (boost::describe::has_describe_enumerators<E>::value)
            boost::mp11::mp_for_each<boost::describe::describe_enumerators<E>>(
                [&](auto D) { Value(D.name, D.value); });
    }
    LuaEnum& Value(const char* name, E v) {
        t_->enumValues.emplace_back(name, static_cast<long long>(v));
        return *this;
    }

private:
    luab::TypeInfo* t_;
};

class LuaExports {
public:
    // An exported class (or static class) under its full dotted name.
    template <class T>
    LuaClass<T> Class(const std::string& fullName) {
        static_assert(!luab::IsValueType<T>::value, "use Value<T>() for value types");
        auto& t = luab::Registry::Get().Add(fullName, typeid(T), luab::TypeKind::Class);
        luab::Slot<T>() = &t;
        if constexpr (std::is_base_of_v<Object, T>) t.isDestroyed = &luab::IsDestroyedFn<T>;
        if constexpr (std::is_base_of_v<Component, T> && !std::is_base_of_v<Transform, T> &&
                      !std::is_abstract_v<T> && std::is_default_constructible_v<T>)
            t.addComponent = &luab::AddComponentFn<T>;
        return LuaClass<T>(t);
    }
    // A value type (see IsValueType in LuaStack.h): userdata holding the value.
    template <class T>
    LuaClass<T> Value(const std::string& fullName) {
        static_assert(luab::IsValueType<T>::value, "mark the type with KZ9_LUA_VALUE_TYPE");
        auto& t = luab::Registry::Get().Add(fullName, typeid(T), luab::TypeKind::Value);
        luab::Slot<T>() = &t;
        return LuaClass<T>(t);
    }
    // An enumeration as a table of integers; described enumerations fill themselves.
    template <class E>
    LuaEnum<E> Enum(const std::string& fullName) {
        static_assert(std::is_enum_v<E>);
        auto& t = luab::Registry::Get().Add(fullName, typeid(E), luab::TypeKind::Enum);
        luab::Slot<E>() = &t;
        return LuaEnum<E>(t);
    }
    // A free function at a dotted global path ("Engine.Debug.Log" style for loose helpers).
    template <class F>
    void Function(const std::string& dottedName, F fn) {
        luab::AddFunction(dottedName, luab::MakeInvoker(std::move(fn)));
    }
};

struct LuaExportRegistrar {
    LuaExportRegistrar(const char* name, void (*fn)(LuaExports&));
};

}  // namespace kz9::engine

#include "engine/core/Object.h"

template <class T>
bool kz9::engine::luab::IsDestroyedFn(void* p) {
    return static_cast<T*>(p)->IsDestroyed();
}

// Marks a plain struct of your own as a value type (copied into Lua, writable in place through
// T& parameters). Use at global scope, before the exports that use it.
#define KZ9_LUA_VALUE_TYPE(T)                                                  \
    template <>                                                                \
    struct kz9::engine::luab::IsValueType<T> : std::true_type {}

#define KZ9_LUA_EXPORTS_CAT2(a, b) a##b
#define KZ9_LUA_EXPORTS_CAT(a, b) KZ9_LUA_EXPORTS_CAT2(a, b)
// Self-registration of one file's exports; the body fills `x`. Runs once, before the first state.
#define KZ9_LUA_EXPORTS(tag)                                                                   \
    static void KZ9_LUA_EXPORTS_CAT(kz9_lua_exports_, tag)(::kz9::engine::LuaExports & x);      \
    static ::kz9::engine::LuaExportRegistrar KZ9_LUA_EXPORTS_CAT(kz9_lua_exports_reg_, tag)(   \
        #tag, &KZ9_LUA_EXPORTS_CAT(kz9_lua_exports_, tag));                                    \
    static void KZ9_LUA_EXPORTS_CAT(kz9_lua_exports_, tag)(::kz9::engine::LuaExports & x)
