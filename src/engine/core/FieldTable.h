#pragma once
// One field table per type: each member a type shows to the outside (scripts, templates, the UI
// clone, records) is named once, beside the class, with how it is read and written and where it
// may not appear. Everything that walks a type's members walks this table.
//
//   KZ9_FIELDS(Canvas, Component,
//       Field("renderMode", &Canvas::renderMode),
//       Prop("scaleFactor", &Canvas::scaleFactor, &Canvas::set_scaleFactor),
//       Prop("isRootCanvas", &Canvas::isRootCanvas))          // no setter: read-only
//
// The second argument is the base whose table continues this one (`void` for none).
#include <cstddef>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

namespace kz9::engine {

enum FieldFlag : unsigned {
    kFieldNoScript = 1u << 0,    // not visible to scripts
    kFieldNoTemplate = 1u << 1,  // not a template setting
    kFieldNoClone = 1u << 2,     // not copied by the UI clone (events, state owned by the object)
    kFieldReadOnly = 1u << 3,    // a data member that only reads from outside
};

namespace fields {

template <class G>
struct ValueOf {
    static_assert(std::is_member_pointer_v<G>, "a field reads through a data member or a const getter");
};
template <class C, class M>
    requires std::is_member_object_pointer_v<M C::*>
struct ValueOf<M C::*> {
    using type = std::remove_const_t<M>;
    static constexpr bool kConst = std::is_const_v<M>;
};
template <class C, class R>
struct ValueOf<R (C::*)() const> {
    using type = std::remove_cvref_t<R>;
    static constexpr bool kConst = false;
};
template <class C, class R>
struct ValueOf<R (C::*)() const noexcept> {
    using type = std::remove_cvref_t<R>;
    static constexpr bool kConst = false;
};

struct NoSetter {};

}  // namespace fields

// One entry. G: data member or const getter; S: setter member function, or NoSetter; Q: the quiet
// setter that templates and the clone use (no change events while an object is being built).
template <class G, class S, class Q = fields::NoSetter>
struct FieldEntry {
    using Value = typename fields::ValueOf<G>::type;
    static constexpr bool kIsMember = std::is_member_object_pointer_v<G>;

    const char* name;
    G get;
    S set;
    unsigned flags = 0;
    Q quiet{};

    constexpr bool writable() const {
        if (flags & kFieldReadOnly) return false;
        if constexpr (kIsMember) return !fields::ValueOf<G>::kConst;
        else return !std::is_same_v<S, fields::NoSetter>;
    }
    constexpr bool scriptVisible() const { return !(flags & kFieldNoScript); }
    constexpr bool inTemplates() const { return writable() && !(flags & kFieldNoTemplate); }
    constexpr bool cloned() const { return writable() && !(flags & kFieldNoClone); }

    template <class T>
    Value Get(const T& obj) const {
        if constexpr (kIsMember) return obj.*get;
        else return (obj.*get)();
    }
    template <class T, class V>
    void Set(T& obj, V&& v) const {
        if constexpr (kIsMember) obj.*get = std::forward<V>(v);
        else if constexpr (!std::is_same_v<S, fields::NoSetter>) (obj.*set)(std::forward<V>(v));
    }
    // The setter used while an object is built from outside: the quiet one when there is one.
    template <class T, class V>
    void SetQuietly(T& obj, V&& v) const {
        if constexpr (!std::is_same_v<Q, fields::NoSetter>) (obj.*quiet)(std::forward<V>(v));
        else Set(obj, std::forward<V>(v));
    }
    template <class Q2>
    constexpr FieldEntry<G, S, Q2> Quiet(Q2 q) const { return {name, get, set, flags, q}; }
};

// A data member (read-write unless const or marked kFieldReadOnly).
template <class M>
    requires std::is_member_object_pointer_v<M>
constexpr auto Field(const char* name, M m, unsigned flags = 0) {
    return FieldEntry<M, fields::NoSetter>{name, m, {}, flags};
}
// A property read through a const getter; read-only.
template <class G>
constexpr auto Prop(const char* name, G get, unsigned flags = 0) {
    return FieldEntry<G, fields::NoSetter>{name, get, {}, flags};
}
// A property with a setter.
template <class G, class S>
    requires std::is_member_function_pointer_v<S>
constexpr auto Prop(const char* name, G get, S set, unsigned flags = 0) {
    return FieldEntry<G, S>{name, get, set, flags};
}

// The table of T, found by argument-dependent lookup of the function KZ9_FIELDS declares beside T.
// Types without one have no entries (a base's table is not T's).
template <class T>
concept HasFieldTable = requires {
    typename decltype(Kz9FieldsOf(static_cast<const T*>(nullptr)))::Self;
} && std::is_same_v<typename decltype(Kz9FieldsOf(static_cast<const T*>(nullptr)))::Self, T>;

template <class T>
    requires HasFieldTable<T>
using FieldTable = decltype(Kz9FieldsOf(static_cast<const T*>(nullptr)));

// Calls fn(entry) for each of T's own entries, in table order.
template <class T, class F>
void ForEachOwnField(F&& fn) {
    if constexpr (HasFieldTable<T>)
        std::apply([&](const auto&... e) { (fn(e), ...); }, FieldTable<T>::Entries());
}
// Calls fn(entry) for the base's entries first, then T's own.
template <class T, class F>
void ForEachField(F&& fn) {
    if constexpr (HasFieldTable<T>) {
        using B = typename FieldTable<T>::Base;
        if constexpr (!std::is_void_v<B>) ForEachField<B>(fn);
        ForEachOwnField<T>(fn);
    }
}
// Whether T (or a base) names `name`.
template <class T>
bool HasField(std::string_view name) {
    bool found = false;
    ForEachField<T>([&](const auto& e) { found = found || name == e.name; });
    return found;
}

}  // namespace kz9::engine

// In T's namespace, after T.
#define KZ9_FIELDS(Type, BaseType, ...)                 \
    [[maybe_unused]] constexpr auto Kz9FieldsOf(const Type*) { \
        struct Table {                                  \
            using Self [[maybe_unused]] = Type;                        \
            using Base [[maybe_unused]] = BaseType;                    \
            static constexpr auto Entries() {           \
                using namespace ::kz9::engine;          \
                return std::make_tuple(__VA_ARGS__);    \
            }                                           \
        };                                              \
        return Table{};                                 \
    }
