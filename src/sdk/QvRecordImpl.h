/*
 * Turns a record type's compile-time field table into a run-time list of QvFieldInfo entries, so
 * that the mapping can read, write and print fields without knowing the type. Scalar holds the
 * conversion rules for one value; Ops applies them to one member, or to the elements of a list
 * member, and exposes them as plain functions. BuildFields gathers the entries, and a record's
 * Fields() returns that list, built at first use and shared by all objects of the type. Nested
 * records are handed back to JsonImpl, one level down.
 */
#pragma once
// Builds a record type's field list (QvFieldInfo) from its field table (engine/core/FieldTable.h):
// own fields first, then the base's. Include from the .cpp that defines the record and use KZ9_QV_RECORD_IMPL(Type).
#include <boost/describe.hpp>
#include <boost/mp11/algorithm.hpp>

#include <tuple>
#include <utility>

#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/core/FieldTable.h"
#include "sdk/JsonImpl.h"

namespace kz9::qvfield {
namespace json = boost::json;

template <class T>
struct IsShared : std::false_type {};
// Only a shared_ptr to a type derived from QvEntity counts as a nested record, because the record
// branches call its fromJson, toJson and TypeName.
template <class R>
struct IsShared<std::shared_ptr<R>> : std::is_base_of<QvEntity, R> {};
template <class T>
struct IsList : std::false_type {};
// A list field must be an optional vector, which keeps "no list" apart from "empty list". A plain
// vector member matches no rule: its Read returns 0 and its Write false.
template <class E>
struct IsList<std::optional<std::vector<E>>> : std::true_type {};

// The scalar rules for one element or field type. Elements of lists are plain (std::string, not QvText).
template <class F>
struct Scalar {
    // Decides which branch Ops takes. A type added here also needs its own branch in Read, Write
    // and Text, as their final else treats whatever is left as a shared_ptr to a record.
    static constexpr bool kApplies = std::is_same_v<F, QvText> || std::is_same_v<F, std::string> ||
                                     std::is_same_v<F, std::int32_t> || std::is_same_v<F, std::int64_t> ||
                                     std::is_same_v<F, float> || std::is_same_v<F, double> || std::is_same_v<F, bool> ||
                                     std::is_enum_v<F> || IsShared<F>::value;

    static F Read(const json::value& v) {
        if constexpr (std::is_same_v<F, QvText> || std::is_same_v<F, std::string>) {
            return JsonImpl::ValueText(v);
        } else if constexpr (std::is_same_v<F, std::int32_t>) {
            return JsonImpl::ValueInt32(v);
        } else if constexpr (std::is_same_v<F, std::int64_t>) {
            return JsonImpl::ValueInt64(v);
        } else if constexpr (std::is_floating_point_v<F>) {
            return static_cast<F>(JsonImpl::ValueNumber(v));
        } else if constexpr (std::is_same_v<F, bool>) {
            return JsonImpl::ValueBool(v);
        } else if constexpr (std::is_enum_v<F>) {
            // An enumerator name is tried first, ignoring case, and then a number. "2" gives the
            // value 2 even when no enumerator has it, and text that is neither gives 0.
            std::string t = JsonImpl::ValueText(v);
            if constexpr (boost::describe::has_describe_enumerators<F>::value) {
                std::optional<F> hit;
                boost::mp11::mp_for_each<boost::describe::describe_enumerators<F>>([&](auto D) {
                    if (!hit && EqualsIgnoreCase(D.name, t)) hit = D.value;
                });
                if (hit) return *hit;
            }
            std::int32_t i = 0;
            return static_cast<F>(ParseInt32(t, i) ? i : 0);
        } else {
            using R = typename F::element_type;
            // The new record is returned whatever happens while it is filled, so a field that has
            // been read holds a record and not null. A failed filling is only logged here and does
            // not fail the outer record.
            auto r = std::make_shared<R>();
            std::string err;
            if (v.is_object()) {
                if (!JsonImpl::JSONObjectToQvEntity(v.get_object(), *r, &err)) JsonImpl::LogErr(err);
            } else {
                // A value that is not an object goes to the record's own fromJson as text; a
                // QvParam, for one, keeps such text under "_result_".
                r->fromJson(JsonImpl::ValueText(v));
            }
            return r;
        }
    }
    // Writes v; a null value is left out (JSON null with withNull) and counts as written.
    static void Write(json::object& out, std::string_view key, const F& v, bool withNull) {
        // The bool case has to stay ahead of the integral one: bool is an integral type too, and
        // true would otherwise be written as 1.
        if constexpr (std::is_same_v<F, QvText>) {
            if (v)
                out[key] = json::string(*v);
            else if (withNull)
                out[key] = nullptr;
        } else if constexpr (std::is_same_v<F, std::string>) {
            out[key] = json::string(v);
        } else if constexpr (std::is_same_v<F, bool>) {
            out[key] = v;
        } else if constexpr (std::is_floating_point_v<F>) {
            out[key] = JsonImpl::NumberValue(v);
        } else if constexpr (std::is_enum_v<F>) {
            out[key] = static_cast<std::int64_t>(v);
        } else if constexpr (std::is_integral_v<F>) {
            out[key] = static_cast<std::int64_t>(v);
        } else {
            if (v)
                out[key] = JsonImpl::QvEntityToJSONObject(v.get(), withNull, nullptr);
            else if (withNull)
                out[key] = nullptr;
        }
    }
    // Writes through a scratch object so that list elements follow the same null rules as fields.
    // skip is set when Write left the member out, as it does for a null record without withNull.
    static json::value Element(const F& v, bool withNull, bool& skip) {
        json::object tmp;
        Write(tmp, "v", v, withNull);
        auto* p = tmp.if_contains("v");
        skip = !p;
        return p ? *p : json::value();
    }
    static QvText Text(const F& v) {
        if constexpr (std::is_same_v<F, QvText>)
            return v;
        else if constexpr (std::is_same_v<F, std::string>)
            return v;
        else if constexpr (std::is_same_v<F, bool>)
            return std::string(v ? "True" : "False");
        else if constexpr (std::is_floating_point_v<F>)
            return NumberText(v);
        else if constexpr (std::is_enum_v<F>)
            return std::to_string(static_cast<long long>(v));
        else if constexpr (std::is_integral_v<F>)
            return std::to_string(v);
        else
            return v ? QvText(v->toJson()) : std::nullopt;
    }
};

// Builds the name recursively: an optional vector of int32_t gives "List<Int32>". For a nested
// record a temporary is created just to ask its TypeName, so record types need a default
// constructor.
template <class F>
std::string TypeNameOf() {
    if constexpr (std::is_same_v<F, QvText> || std::is_same_v<F, std::string>)
        return "String";
    else if constexpr (std::is_same_v<F, std::int32_t>)
        return "Int32";
    else if constexpr (std::is_same_v<F, std::int64_t>)
        return "Int64";
    else if constexpr (std::is_same_v<F, float>)
        return "Single";
    else if constexpr (std::is_same_v<F, double>)
        return "Double";
    else if constexpr (std::is_same_v<F, bool>)
        return "Boolean";
    else if constexpr (IsShared<F>::value)
        return typename F::element_type().TypeName();
    else if constexpr (IsList<F>::value)
        return "List<" + TypeNameOf<typename F::value_type::value_type>() + ">";
    else
        return typeid(F).name();
}

// D carries the member pointer as a compile-time constant, so these static functions need no
// captured state and fit the raw function pointers of QvFieldInfo. The casts to T are unchecked:
// self must be a T or derived from it, which also holds when a derived record uses its base's
// entries.
template <class T, class D>
struct Ops {
    using F = std::remove_cvref_t<decltype(std::declval<T&>().*D::pointer)>;

    static int Read(QvEntity& self, const json::value& v, std::string* error) {
        F& f = static_cast<T&>(self).*D::pointer;
        if constexpr (Scalar<F>::kApplies) {
            f = Scalar<F>::Read(v);
            return 1;
        } else if constexpr (IsList<F>::value) {
            using E = typename F::value_type::value_type;
            // JSON null is not an array either, so it also ends here and the field keeps its list.
            // error must not be null on this path.
            if (!v.is_array()) {
                *error = "not an array";
                return 2;
            }
            // The list is filled aside and moved in at the end, so an exception from an element
            // leaves the old list whole.
            std::vector<E> list;
            for (const json::value& e : v.get_array()) {
                if constexpr (IsShared<E>::value) {
                    // An element that is not an object still adds a default record, which keeps
                    // positions aligned: [{...}, 5] gives two records. A single record field
                    // differs, as it passes such a value on as text.
                    auto r = std::make_shared<typename E::element_type>();
                    std::string err;
                    if (e.is_object() && !JsonImpl::JSONObjectToQvEntity(e.get_object(), *r, &err))
                        JsonImpl::LogErr(err);
                    list.push_back(std::move(r));
                } else if constexpr (Scalar<E>::kApplies) {
                    list.push_back(Scalar<E>::Read(e));
                }
            }
            f = std::move(list);
            return 1;
        } else {
            return 0;
        }
    }
    static bool Write(const QvEntity& self, json::object& out, std::string_view key, bool withNull) {
        const F& f = static_cast<const T&>(self).*D::pointer;
        if constexpr (Scalar<F>::kApplies) {
            Scalar<F>::Write(out, key, f, withNull);
            return true;
        } else if constexpr (IsList<F>::value) {
            using E = typename F::value_type::value_type;
            // An unset list is left out, or written as null with withNull, and still counts as
            // written; an empty one is written as [].
            if (!f) {
                if (withNull) out[key] = nullptr;
                return true;
            }
            json::array arr;
            for (const E& e : *f) {
                bool skip = false;
                json::value jv = Scalar<E>::Element(e, withNull, skip);
                // Skipped elements shorten the array: three records with a null in the middle give
                // two elements, or three with withNull, where the null is kept.
                if (!skip) arr.push_back(std::move(jv));
            }
            out[key] = std::move(arr);
            return true;
        } else {
            return false;
        }
    }
    static QvText Text(const QvEntity& self) {
        const F& f = static_cast<const T&>(self).*D::pointer;
        if constexpr (Scalar<F>::kApplies) {
            return Scalar<F>::Text(f);
        } else if constexpr (IsList<F>::value) {
            if (!f) return std::nullopt;
            std::string s = "[";
            bool first = true;
            for (const auto& e : *f) {
                if (!first) s += ",";
                first = false;
                // Strings are not quoted and null elements become empty text, so a, null, b reads
                // "[a,,b]". This is a display form and not JSON.
                s += Scalar<std::remove_cvref_t<decltype(e)>>::Text(e).value_or("");
            }
            return s + "]";
        } else {
            return std::nullopt;
        }
    }
};

// Declared ahead of its definition because BuildFields calls it for the base type.
template <class T>
const QvFieldList& FieldsOfType();

// Entry I of T's table as a compile-time descriptor: its name and member pointer.
template <class T, std::size_t I>
struct EntryAt {
    static constexpr auto entry = std::get<I>(engine::FieldTable<T>::Entries());
    static constexpr auto pointer = entry.get;
    static constexpr const char* name = entry.name;
};

template <class T, class Desc>
void AddField(QvFieldList& list) {
    using F = typename Ops<T, Desc>::F;
    // The marks are looked up with the type that declares the field, so entries copied into a
    // derived type's list keep the marks of the base.
    list.push_back({Desc::name, TypeNameOf<F>(), QvJsonMarks<T>::For(Desc::name), &Ops<T, Desc>::Read,
                    &Ops<T, Desc>::Write, &Ops<T, Desc>::Text});
}

template <class T>
QvFieldList BuildFields() {
    QvFieldList list;
    if constexpr (engine::HasFieldTable<T>) {
        using Table = engine::FieldTable<T>;
        constexpr std::size_t n = std::tuple_size_v<decltype(Table::Entries())>;
        // The comma fold runs left to right, so the entries follow the order of the table.
        [&]<std::size_t... I>(std::index_sequence<I...>) {
            (AddField<T, EntryAt<T, I>>(list), ...);
        }(std::make_index_sequence<n>{});
        using Base = typename Table::Base;
        if constexpr (!std::is_void_v<Base> && engine::HasFieldTable<Base>) {
            // The base's list already includes its own bases, so one copy brings in the whole
            // chain. The recursion ends at a void Base or one without a field table.
            const QvFieldList& base = FieldsOfType<Base>();
            list.insert(list.end(), base.begin(), base.end());
        }
    }
    return list;
}

template <class T>
const QvFieldList& FieldsOfType() {
    // A function-local static is initialised once, even with several threads calling, and the
    // returned reference stays valid until the program exits.
    static const QvFieldList list = BuildFields<T>();
    return list;
}

}  // namespace kz9::qvfield

// In the record's .cpp: its field list and type name, from its field table.
#define KZ9_QV_RECORD_IMPL(Type)                                                                    \
    const ::kz9::QvFieldList& Type::Fields() const { return ::kz9::qvfield::FieldsOfType<Type>(); } \
    std::string Type::TypeName() const { return #Type; }
