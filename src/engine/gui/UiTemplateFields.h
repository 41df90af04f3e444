/*
 * Turns a template's JSON settings into component fields. RegisterKind installs a builder that
 * adds the component and calls ApplyFields, which checks the keys first and then writes the
 * fields, converting plain values with Read. References may name nodes not built yet, so DeferRef
 * parks them in a UiRefResolver on the highest inactive object, whose Awake looks the paths up and
 * sets the fields. Bad values and unknown keys throw with the setting's name in the message; a
 * reference to a missing node only logs a warning.
 */
#pragma once
// Template settings read through a kind's field table, for the UI toolkit's kinds and for host
// components built on it (they register from their own folders with RegisterKind<T>("Name")).
// Settings keys are the components' own field names; references to other nodes are paths relative
// to the node, resolved once the whole template has been built. Unknown keys are errors.
#include <boost/describe/enumerators.hpp>
#include <boost/json.hpp>
#include <boost/mp11/algorithm.hpp>

#include <array>
#include <climits>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "engine/assets/TemplateRegistry.h"
#include "engine/console/Console.h"
#include "engine/core/Color.h"
#include "engine/core/FieldTable.h"
#include "engine/core/GameObject.h"
#include "engine/gui/Dropdown.h"
#include "engine/gui/LayoutGroup.h"
#include "engine/gui/RectTransform.h"

namespace kz9::engine::uitemplates {

namespace json = boost::json;

// ---- reading settings ----
// Template numbers come from downloaded archives: each is range-checked before it is converted.
inline float Num(const json::value& v) {
    if (!v.is_number()) throw std::runtime_error("expected a number");
    double d = v.to_number<double>();
    // The negated comparison also rejects NaN, which compares false with everything. A value such
    // as 1e39 fits a double but not a float, and converting it would be undefined.
    if (!(std::fabs(d) <= std::numeric_limits<float>::max())) throw std::runtime_error("number out of range");
    return static_cast<float>(d);
}
inline int Int(const json::value& v) {
    if (!v.is_number()) throw std::runtime_error("expected an integer");
    // A JSON number is held as int64, uint64 or double, and each gets its own test; d matters only
    // for the last. The open bounds allow for truncation: 2147483647.5 passes and becomes
    // 2147483647, while 2147483648.0 is refused.
    double d = v.is_double() ? v.get_double() : 0;
    if (v.is_int64() ? v.get_int64() < INT_MIN || v.get_int64() > INT_MAX
        : v.is_uint64() ? v.get_uint64() > static_cast<std::uint64_t>(INT_MAX)
                        : !(d > INT_MIN - 1.0 && d < INT_MAX + 1.0))
        throw std::runtime_error("integer " + json::serialize(v) + " is out of range");
    // Fractions are dropped toward zero, so 2.9 gives 2 and -2.9 gives -2.
    return v.is_double() ? static_cast<int>(d) : static_cast<int>(v.to_number<std::int64_t>());
}
inline bool Bool(const json::value& v) {
    if (!v.is_bool()) throw std::runtime_error("expected true or false");
    return v.get_bool();
}
inline std::string Str(const json::value& v) {
    if (!v.is_string()) throw std::runtime_error("expected a string");
    return std::string(v.get_string());
}
template <int N>
std::array<float, N> Nums(const json::value& v) {
    if (!v.is_array() || v.get_array().size() != N)
        throw std::runtime_error("expected an array of " + std::to_string(N) + " numbers");
    std::array<float, N> out{};
    for (int i = 0; i < N; ++i) out[i] = Num(v.get_array()[static_cast<std::size_t>(i)]);
    return out;
}
inline glm::vec2 Vec2(const json::value& v) { auto a = Nums<2>(v); return {a[0], a[1]}; }
inline Color Col(const json::value& v) {
    if (v.is_string()) {
        auto c = ParseHtmlColor(v.get_string());
        if (!c) throw std::runtime_error("not a colour: " + Str(v));
        return *c;
    }
    // Three numbers give alpha 1. Anything else falls to the four-number form, so an array of two
    // fails with a message asking for 4 numbers.
    if (v.is_array() && v.get_array().size() == 3) { auto a = Nums<3>(v); return {a[0], a[1], a[2], 1}; }
    auto a = Nums<4>(v);
    return {a[0], a[1], a[2], a[3]};
}
// A described enum: one of its values, or its name.
template <class E>
E Enum(const json::value& v) {
    // mp_for_each visits every enumerator with no early exit, so the match is kept here and an
    // empty optional means none was found. For FontStyle, "Bold" and 1 both give Bold, while
    // "bold" and 4 throw.
    std::optional<E> out;
    if (v.is_string()) {
        boost::mp11::mp_for_each<boost::describe::describe_enumerators<E>>([&](auto D) {
            if (v.get_string() == D.name) out = D.value;
        });
        if (!out) throw std::runtime_error("not a value of the setting: " + Str(v));
        return *out;
    }
    int i = Int(v);
    boost::mp11::mp_for_each<boost::describe::describe_enumerators<E>>([&](auto D) {
        if (static_cast<int>(D.value) == i) out = D.value;
    });
    if (!out) throw std::runtime_error("value " + std::to_string(i) + " is out of range");
    return *out;
}

// element is void for other types so that kReference still compiles for them: both sides of its &&
// are instantiated, and is_base_of with void is simply false.
template <class T>
struct IsSharedPtr : std::false_type {
    using element = void;
};
template <class T>
struct IsSharedPtr<std::shared_ptr<T>> : std::true_type {
    using element = T;
};

// A setting a template can give: plain values are read on the spot, references to other nodes
// (components, rectangles) once the whole template exists.
template <class V>
constexpr bool kReference = std::is_same_v<V, RectTransform*> ||
                            (IsSharedPtr<V>::value && std::is_base_of_v<Component, typename IsSharedPtr<V>::element>);
// A field whose type is not listed, such as a Delegate, has no JSON form here, so its name is
// reported as an unknown setting.
template <class V>
constexpr bool kReadable = std::is_same_v<V, float> || std::is_same_v<V, int> || std::is_same_v<V, bool> ||
                           std::is_same_v<V, std::string> || std::is_same_v<V, glm::vec2> ||
                           std::is_same_v<V, Color> || std::is_same_v<V, Color32> || std::is_same_v<V, Rect> || std::is_same_v<V, RectOffset> ||
                           std::is_same_v<V, std::vector<Dropdown::OptionData>> ||
                           boost::describe::has_describe_enumerators<V>::value || kReference<V>;

// References do not come here, as ApplyFields hands them to DeferRef first; what is left for the
// final else is a described enum.
template <class V>
V Read(const json::value& v) {
    if constexpr (std::is_same_v<V, float>) return Num(v);
    else if constexpr (std::is_same_v<V, int>) return Int(v);
    else if constexpr (std::is_same_v<V, bool>) return Bool(v);
    else if constexpr (std::is_same_v<V, std::string>) return Str(v);
    else if constexpr (std::is_same_v<V, glm::vec2>) return Vec2(v);
    else if constexpr (std::is_same_v<V, Color>) return Col(v);
    else if constexpr (std::is_same_v<V, Color32>) return Col(v).ToColor32();
    else if constexpr (std::is_same_v<V, Rect>) { auto a = Nums<4>(v); return Rect{a[0], a[1], a[2], a[3]}; }
    else if constexpr (std::is_same_v<V, RectOffset>) {
        if (!v.is_array() || v.get_array().size() != 4) throw std::runtime_error("expected an array of 4 integers");
        auto& a = v.get_array();
        return RectOffset{Int(a[0]), Int(a[1]), Int(a[2]), Int(a[3])};
    } else if constexpr (std::is_same_v<V, std::vector<Dropdown::OptionData>>) {
        if (!v.is_array()) throw std::runtime_error("expected an array of strings");
        V out;
        for (auto& o : v.get_array()) out.push_back({Str(o), nullptr});
        return out;
    } else return Enum<V>(v);
}

using Setter = std::function<void(const json::value&)>;
// Applies the settings `fields` names; any other key is an error unless `others` takes it.
inline void Apply(const json::object& s, const std::vector<std::pair<const char*, Setter>>& fields,
           const json::object& others = {}) {
    // Setters run in the order of the JSON keys, not of fields. A key found in others is skipped
    // even when fields names it too.
    for (auto& [key, val] : s) {
        if (others.contains(key)) continue;
        bool known = false;
        for (auto& [name, set] : fields)
            if (key == name) {
                try {
                    set(val);
                } catch (const std::exception& e) {
                    throw std::runtime_error("\"" + std::string(key) + "\": " + e.what());
                }
                known = true;
                break;
            }
        if (!known) throw std::runtime_error("unknown setting \"" + std::string(key) + "\"");
    }
}

// ---- references between nodes ----
inline Transform* FindRelative(Transform& from, const std::string& path) {
    Transform* t = &from;
    std::string rest = path;
    // Each leading ".." climbs one parent and the remainder goes to Transform::Find.
    // "../Item/Label" moves to the parent and looks up "Item/Label"; "../.." becomes ".." and then
    // empty, which returns the grandparent. Climbing above a root gives null.
    while (rest.rfind("../", 0) == 0 || rest == "..") {
        t = t->parent();
        if (!t) return nullptr;
        rest = rest.size() > 2 ? rest.substr(3) : "";
    }
    if (rest.empty() || rest == ".") return t;
    return t->Find(rest);
}

// Holds the references of a template under construction; resolves them when the template's root
// wakes, that is once the whole tree exists.
class UiRefResolver : public Component {
public:
    struct Ref {
        // Weak, so a waiting reference does not keep a discarded node alive.
        std::weak_ptr<GameObject> from;
        std::string path;
        std::function<void(Transform&)> set;
    };
    std::string TypeName() const override { return "UiRefResolver"; }
    bool IsBehaviour() const override { return false; }
    void Awake() override { ResolveAll(refs); }
    static void ResolveAll(std::vector<Ref>& list) {
        // The list is emptied before any setter runs, so each entry is used once and a setter that
        // adds references cannot disturb the walk.
        auto pending = std::move(list);
        list.clear();
        for (auto& r : pending) {
            auto go = r.from.lock();
            if (IsNil(go)) continue;
            if (Transform* t = FindRelative(go->transform(), r.path)) r.set(*t);
            else Console::Warning("UI template: \"" + go->name() + "\" refers to the missing node \"" + r.path + "\"");
        }
    }
    std::vector<Ref> refs;
};

inline void DeferRef(GameObject& go, const json::value& v, std::function<void(Transform&)> set) {
    // Read now rather than on waking, so a value that is not a string fails while ApplyFields can
    // still name the setting.
    std::string path = Str(v);
    // The highest inactive object above (the template's root while it is being built).
    GameObject* holder = nullptr;
    // The walk goes on to the top, so the last inactive object found wins: with an inactive root
    // and an inactive panel below it, the root holds the reference.
    for (Transform* t = &go.transform(); t; t = t->parent())
        if (!t->gameObject().activeSelf()) holder = &t->gameObject();
    std::vector<UiRefResolver::Ref> now{{go.shared_from_this(), path, std::move(set)}};
    // With nothing inactive there is no waking to wait for, so the path is looked up at once.
    if (!holder) {
        UiRefResolver::ResolveAll(now);
        return;
    }
    auto r = holder->GetComponent<UiRefResolver>();
    if (!r) r = holder->AddComponent<UiRefResolver>();
    r->refs.push_back(std::move(now.front()));
}

template <class T>
void FieldsLoaded(T& c) {
    // The hook is optional and found at compile time. It can run several times for one component,
    // after the settings are applied and again after each late reference, so it must stand
    // repetition: Toggle uses it to show its state on a graphic that arrives late.
    if constexpr (requires { c.OnFieldsLoaded(); }) c.OnFieldsLoaded();
}

// Applies a kind's settings through its field table, in table order (so a value follows its range),
// after checking that every key names a setting of the kind.
template <class T>
void ApplyFields(GameObject& go, const std::shared_ptr<T>& c, const json::object& s) {
    // A separate first pass, so an unknown key throws before any field has been written.
    for (auto& kv : s) {
        std::string_view key = kv.key();  // a plain name: lambdas may not capture bindings in clang 14
        bool known = false;
        ForEachField<T>([&](const auto& e) {
            using V = typename std::remove_cvref_t<decltype(e)>::Value;
            if constexpr (kReadable<V>) known = known || (e.inTemplates() && key == e.name);
        });
        if (!known) throw std::runtime_error("unknown setting \"" + std::string(key) + "\"");
    }
    ForEachField<T>([&](const auto& e) {
        using V = typename std::remove_cvref_t<decltype(e)>::Value;
        if constexpr (kReadable<V>) {
            if (!e.inTemplates()) return;
            auto it = s.find(e.name);
            if (it == s.end()) return;
            try {
                if constexpr (std::is_same_v<V, RectTransform*>) {
                    // c and e are copied into the setter because it may run after this call has
                    // returned; the shared pointer keeps the component alive until then. A target
                    // without a RectTransform stores null.
                    DeferRef(go, it->value(), [c, e](Transform& t) {
                        e.SetQuietly(*c, dynamic_cast<RectTransform*>(&t));
                        FieldsLoaded(*c);
                    });
                } else if constexpr (kReference<V>) {
                    // The path names only a node; the field's own type decides which component is
                    // taken from it.
                    DeferRef(go, it->value(), [c, e](Transform& t) {
                        e.SetQuietly(*c, t.gameObject().GetComponent<typename IsSharedPtr<V>::element>());
                        FieldsLoaded(*c);
                    });
                } else {
                    e.SetQuietly(*c, Read<V>(it->value()));
                }
            } catch (const std::exception& ex) {
                throw std::runtime_error("\"" + std::string(e.name) + "\": " + ex.what());
            }
        }
    });
    FieldsLoaded(*c);
}

template <class T>
void RegisterKind(const char* name) {
    TemplateRegistry::Register(name, [](GameObject& go, const json::object& s) {
        ApplyFields(go, go.AddComponent<T>(), s);
    });
}

}  // namespace kz9::engine::uitemplates
