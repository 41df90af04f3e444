/*
 * Turns a component's described fields into the entries of a Lua table constructor. WriteFields
 * walks the class and then, by recursion, its bases. Each field passes through Entry, which asks
 * the component's CheckData about the name, then has ValueText write the value, and the accepted
 * entries pile up in text_. LuaBehaviour::OnValidate uses one writer per rebuild and puts the text
 * between "return {" and "}".
 */
#pragma once
// Builds the CsData text of a LuaBehaviour: "return {name=value,...}" from a class's Boost.Describe
// table, the class's own fields (instance and static, in declaration order) before its bases'.
#include <boost/describe.hpp>
#include <boost/mp11/algorithm.hpp>

#include <charconv>
#include <string>
#include <type_traits>

#include <glm/glm.hpp>

#include "engine/core/Color.h"
#include "scripting/LuaBehaviour.h"

namespace kz9 {

class CsDataWriter {
public:
    explicit CsDataWriter(const LuaBehaviour& self) : self_(self) {}
    const std::string& text() const { return text_; }

    // One value in CsData's notation; false for kinds that get no entry.
    template <class V>
    static bool ValueText(const V& v, std::string& out);

    template <class T>
    void WriteFields(const T& obj) {
        WriteOwn<T>(obj, true);
    }

private:
    template <class T>
    void WriteOwn(const T& obj, bool withStatics) {
        namespace bd = boost::describe;
        // A class without a description adds nothing here, and its bases are not walked either.
        if constexpr (bd::has_describe_members<T>::value) {
            // Static members are taken only for the class WriteFields was called with; the
            // recursion below passes false, so a base's statics stay out.
            if (withStatics)
                boost::mp11::mp_for_each<bd::describe_members<T, bd::mod_public | bd::mod_any_member>>(
                    [&](auto D) { Entry(D.name, Get(obj, D.pointer)); });
            else
                boost::mp11::mp_for_each<bd::describe_members<T, bd::mod_public>>(
                    [&](auto D) { Entry(D.name, obj.*D.pointer); });
        }
        if constexpr (bd::has_describe_bases<T>::value)
            boost::mp11::mp_for_each<bd::describe_bases<T, bd::mod_public>>([&](auto B) {
                using Base = typename decltype(B)::type;
                WriteOwn<Base>(static_cast<const Base&>(obj), false);
            });
    }
    template <class T, class M>
    static const M& Get(const T& obj, M T::*m) { return obj.*m; }
    // A static member's descriptor holds a plain pointer rather than a pointer to member, so this
    // overload picks it up and ignores the object.
    template <class T, class M>
    static const M& Get(const T&, M* s) { return *s; }

    template <class V>
    void Entry(const char* name, const V& v) {
        if (!self_.CheckData(name)) return;
        // The value is built before the name is appended, so a refused kind leaves no half entry
        // behind. A float speed of 1 adds "speed=1,"; Lua accepts the comma after the last entry.
        std::string value;
        if (!ValueText(v, value)) return;
        text_ += name;
        text_ += '=';
        text_ += value;
        text_ += ',';
    }

    static std::string LongString(const std::string& s);
    static std::string Num(float f);
    static std::string Num(double d);
    static std::string EnumText(const std::type_info& t, const char* member, long long value);

    // The whole component, even while a base part is being written, so an overridden CheckData
    // decides for base fields too. It is held by reference and must outlive the writer.
    const LuaBehaviour& self_;
    std::string text_;
};

template <class V>
bool CsDataWriter::ValueText(const V& v, std::string& out) {
    if constexpr (std::is_same_v<V, std::string>) {
        out = LongString(v);
    } else if constexpr (std::is_same_v<V, bool>) {
        // bool and char need their branches ahead of the integral one, because both are integral
        // types: false would come out as 0, which Lua counts as true.
        out = v ? "true" : "false";
    } else if constexpr (std::is_same_v<V, char>) {
        out = std::string(1, v);
    } else if constexpr (std::is_floating_point_v<V>) {
        out = Num(v);
    } else if constexpr (std::is_integral_v<V>) {
        out = std::to_string(v);
    } else if constexpr (std::is_enum_v<V>) {
        const char* member = nullptr;
        if constexpr (boost::describe::has_describe_enumerators<V>::value)
            member = boost::describe::enum_to_string(v, nullptr);
        out = EnumText(typeid(V), member, static_cast<long long>(v));
    } else if constexpr (std::is_same_v<V, engine::Color>) {
        // These are calls, not literals: Color, Vector4, Vector3 and Vector2 must be callable
        // where the chunk runs.
        out = "Color(" + Num(v.r) + "," + Num(v.g) + "," + Num(v.b) + "," + Num(v.a) + ")";
    } else if constexpr (std::is_same_v<V, glm::vec4>) {
        out = "Vector4(" + Num(v.x) + "," + Num(v.y) + "," + Num(v.z) + "," + Num(v.w) + ")";
    } else if constexpr (std::is_same_v<V, glm::vec3>) {
        out = "Vector3(" + Num(v.x) + "," + Num(v.y) + "," + Num(v.z) + ")";
    } else if constexpr (std::is_same_v<V, glm::vec2>) {
        out = "Vector2(" + Num(v.x) + "," + Num(v.y) + ")";
    } else {
        return false;  // other structures, object references, arrays
    }
    return true;
}

}  // namespace kz9

BOOST_DESCRIBE_STRUCT(kz9::LuaBehaviour, (), (CsData))
