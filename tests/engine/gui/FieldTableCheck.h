#pragma once
// Checks that a UI kind's Lua export, its template kind and the UI clone agree with its field
// table: each table entry gets a value unlike the default; the template must deliver it, the clone
// must copy it, and scripts must see every script-visible entry under the same name.
#include <gtest/gtest.h>

#include <boost/describe/enumerators.hpp>
#include <boost/json.hpp>
#include <boost/mp11/algorithm.hpp>

#include <optional>
#include <string>
#include <vector>

#include "engine/assets/Template.h"
#include "engine/gui/Dropdown.h"
#include "engine/gui/EventSystem.h"
#include "engine/gui/GuiFixture.h"
#include "engine/gui/LayoutGroup.h"
#include "engine/gui/RectTransform.h"
#include "engine/gui/UiClone.h"
#include "engine/lua/TypeInfo.h"

namespace kz9::test {

namespace fieldcheck {
using namespace engine;
namespace json = boost::json;

// A setting unlike the defaults, for the value kinds templates read (references are covered by
// the template tests).
template <class V>
inline std::optional<json::value> Sample(bool current, int nth) {
    // Numbers differ per float entry, so a range (min, max, value) keeps a value apart from the default.
    if constexpr (std::is_same_v<V, float>) return json::value(0.5 + 0.125 * nth);
    else if constexpr (std::is_same_v<V, int>) return json::value(3);
    else if constexpr (std::is_same_v<V, bool>) return json::value(!current);
    else if constexpr (std::is_same_v<V, std::string>) return json::value("abc");
    else if constexpr (std::is_same_v<V, glm::vec2>) return json::value{3, 4};
    else if constexpr (std::is_same_v<V, Color>) return json::value{0.25, 0.5, 0.75, 1};
    else if constexpr (std::is_same_v<V, Color32>) return json::value{0.2, 0.4, 0.6, 0.8};
    else if constexpr (std::is_same_v<V, Rect>) return json::value{0.1, 0.2, 0.3, 0.4};
    else if constexpr (std::is_same_v<V, RectOffset>) return json::value{1, 2, 3, 4};
    else if constexpr (std::is_same_v<V, std::vector<Dropdown::OptionData>>) return json::value{"a", "b", "c", "d"};
    else if constexpr (std::is_same_v<V, std::vector<float>>) return json::value{30, 50, 20};
    else if constexpr (boost::describe::has_describe_enumerators<V>::value) {
        std::string last;
        boost::mp11::mp_for_each<boost::describe::describe_enumerators<V>>([&](auto D) { last = D.name; });
        return json::value(last);
    } else return std::nullopt;
}

template <class V>
inline bool Same(const V& a, const V& b) {
    if constexpr (std::is_same_v<V, Rect>) return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
    else if constexpr (std::is_same_v<V, RectOffset>) return a.left == b.left && a.right == b.right && a.top == b.top && a.bottom == b.bottom;
    else if constexpr (std::is_same_v<V, Color>) return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
    else if constexpr (std::is_same_v<V, std::vector<Dropdown::OptionData>>) {
        if (a.size() != b.size()) return false;
        for (std::size_t i = 0; i < a.size(); ++i)
            if (a[i].text != b[i].text || a[i].image != b[i].image) return false;
        return true;
    } else if constexpr (requires { a == b; }) return static_cast<bool>(a == b);
    else return true;  // callbacks and the like: nothing to compare
}

struct FieldTableTest : GuiFixture {
    // Settings for every template entry of T, with the values read back from a fresh T that got
    // them through the table (so clamps and rounding apply the same way).
    template <class T>
    json::object SettingsFor() {
        json::object s;
        auto fresh = std::make_shared<T>();
        int nth = 0;
        ForEachField<T>([&](const auto& e) {
            using V = typename std::remove_cvref_t<decltype(e)>::Value;
            if constexpr (!std::is_pointer_v<V>) {
                if (!e.inTemplates()) return;
                bool current = false;
                if constexpr (std::is_same_v<V, bool>) current = e.Get(*fresh);
                if (auto v = Sample<V>(current, nth)) s[e.name] = *v;
                if constexpr (std::is_same_v<V, float>) ++nth;
            }
        });
        return s;
    }

    template <class T>
    void CheckKind(const std::string& kind, const std::string& luaName) {
        SCOPED_TRACE(kind);
        auto settings = SettingsFor<T>();
        ASSERT_FALSE(settings.empty());
        json::object node{{"name", "Node"}, {"rect", json::object{}},
                          {"components", json::array{json::object{{"kind", kind}, {"settings", settings}}}}};
        auto root = Template::Parse(json::serialize(node), kind)->Instantiate(canvasGo);
        ASSERT_NE(root, nullptr);
        auto made = root->GetComponent<T>();
        ASSERT_NE(made, nullptr);

        // The template delivered every setting to its entry.
        auto fresh = std::make_shared<T>();
        ForEachField<T>([&](const auto& e) {
            using V = typename std::remove_cvref_t<decltype(e)>::Value;
            if constexpr (!std::is_pointer_v<V>) {
                if (!settings.contains(e.name)) return;
                EXPECT_FALSE(Same(e.Get(*made), e.Get(*fresh))) << e.name << " kept its default";
            }
        });

        // The clone copies every cloned entry.
        if constexpr (!std::is_same_v<T, EventSystem>) {
            auto copy = CloneUiTree(*root, canvasGo);
            auto c = copy->GetComponent<T>();
            ASSERT_NE(c, nullptr) << "the clone left the component out";
            ForEachField<T>([&](const auto& e) {
                if (e.cloned()) {
                    EXPECT_TRUE(Same(e.Get(*c), e.Get(*made))) << e.name << " was not copied";
                }
            });
        }

        CheckExport<T>(luaName);
    }

    // Scripts see each script-visible entry under its name, on the type or a base.
    template <class T>
    void CheckExport(const std::string& luaName) {
        luab::Registry::Get().EnsureBuilt();
        const luab::TypeInfo* type = luab::Registry::Get().FindByName(luaName);
        ASSERT_NE(type, nullptr) << luaName;
        EXPECT_EQ(type->cpp, std::type_index(typeid(T)));
        ForEachField<T>([&](const auto& e) {
            if (!e.scriptVisible()) return;
            const luab::Member* m = nullptr;
            for (auto* t = type; t && !m; t = t->base) m = t->Find(e.name);
            ASSERT_NE(m, nullptr) << luaName << " lacks " << e.name;
            EXPECT_TRUE(m->IsData()) << e.name;
            EXPECT_EQ(m->accessor->ReadOnly(), !e.writable()) << e.name;
        });
    }
};

}  // namespace fieldcheck

using fieldcheck::FieldTableTest;
using fieldcheck::Same;
using fieldcheck::Sample;

}  // namespace kz9::test
