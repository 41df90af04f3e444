// UIAnimationHelper as a template kind and a kind the UI clone copies. Its timelines are nested
// records, so the template reads them here:
//   {"kind": "UIAnimationHelper", "settings": {"playable_list": [{"name": "open", "last_time": 1,
//     "action_list": [{"bind_obj": "Panel", "action_type": 4, "start_time": 0, "last_time": 0.5,
//                      "f_arg1": 0, "f_arg2": 1, "curve": [[0, 0], [1, 1]]}]}]}}
// "bind_obj" is a path relative to the helper's node; a curve key is [time, value] or
// [time, value, in tangent, out tangent].
#include "engine/assets/TemplateRegistry.h"
#include "engine/gui/UiCloneKinds.h"
#include "engine/gui/UiTemplateFields.h"
#include "ui/animation/UIAnimationHelper.h"

namespace kz9 {
namespace {

namespace json = boost::json;
using namespace engine::uitemplates;

// Turns a JSON array into a curve. A two-number key such as [0.5, 1] gets 0 for both tangents. An
// empty array gives a curve without keys, which ActionExecToTime skips, so the step then runs
// linearly.
std::shared_ptr<engine::AnimationCurve> ReadCurve(const json::value& v) {
    if (!v.is_array()) throw std::runtime_error("expected an array of keys");
    std::vector<engine::Keyframe> keys;
    for (auto& k : v.get_array()) {
        // The size is checked before a[2] and a[3] are read. A key of three numbers is refused
        // because one tangent alone is ambiguous.
        if (!k.is_array() || (k.get_array().size() != 2 && k.get_array().size() != 4))
            throw std::runtime_error("a key is [time, value] or [time, value, in, out]");
        auto& a = k.get_array();
        keys.push_back({Num(a[0]), Num(a[1]), a.size() == 4 ? Num(a[2]) : 0.f, a.size() == 4 ? Num(a[3]) : 0.f});
    }
    return std::make_shared<engine::AnimationCurve>(std::move(keys));
}

// Builds one step from its JSON object; fields the template leaves out keep the values a new
// UIAction has. Each lambda runs for its own key, so the order of keys in the JSON does not
// matter.
std::shared_ptr<UIAction> ReadAction(engine::GameObject& go, const json::value& v) {
    if (!v.is_object()) throw std::runtime_error("expected a step object");
    auto a = std::make_shared<UIAction>();
    Apply(v.get_object(),
          {{"bind_obj", [&](auto& p) {
                // The lambda holds the step by shared pointer because it may run after ReadAction
                // has returned. Until it has run bind_obj is unset, and the player passes over
                // steps without an object.
                DeferRef(go, p, [a](engine::Transform& t) { a->bind_obj = t.gameObject().shared_from_this(); });
            }},
           {"curve", [&](auto& p) { a->curve = ReadCurve(p); }},
           {"start_time", [&](auto& p) { a->start_time = Num(p); }},
           {"last_time", [&](auto& p) { a->last_time = Num(p); }},
           {"action_type", [&](auto& p) { a->action_type = Int(p); }},
           {"f_arg1", [&](auto& p) { a->f_arg1 = Num(p); }},
           {"f_arg2", [&](auto& p) { a->f_arg2 = Num(p); }},
           {"f_arg3", [&](auto& p) { a->f_arg3 = Num(p); }},
           {"f_arg4", [&](auto& p) { a->f_arg4 = Num(p); }},
           {"f_arg5", [&](auto& p) { a->f_arg5 = Num(p); }},
           {"f_arg6", [&](auto& p) { a->f_arg6 = Num(p); }},
           {"s_arg11", [&](auto& p) { a->s_arg11 = Str(p); }},
           {"s_arg12", [&](auto& p) { a->s_arg12 = Str(p); }},
           {"s_arg13", [&](auto& p) { a->s_arg13 = Str(p); }},
           {"s_arg14", [&](auto& p) { a->s_arg14 = Str(p); }}});
    return a;
}

std::shared_ptr<UIAnimationInfo> ReadInfo(engine::GameObject& go, const json::value& v) {
    if (!v.is_object()) throw std::runtime_error("expected a timeline object");
    auto info = std::make_shared<UIAnimationInfo>();
    Apply(v.get_object(), {{"name", [&](auto& p) { info->name = Str(p); }},
                           {"last_time", [&](auto& p) { info->last_time = Num(p); }},
                           {"action_list", [&](auto& p) {
                                if (!p.is_array()) throw std::runtime_error("expected an array of steps");
                                // List order is kept because it has meaning: of several steps with
                                // the same object and kind, CheckAllBegin gives only the first its
                                // start state.
                                for (auto& s : p.get_array()) info->action_list.push_back(ReadAction(go, s));
                            }}});
    return info;
}

void ReadHelper(engine::GameObject& go, const json::object& s) {
    auto h = go.AddComponent<UIAnimationHelper>();
    Apply(s, {{"enabled", [&](auto& p) { h->set_enabled(Bool(p)); }},
              {"playable_list", [&](auto& p) {
                   if (!p.is_array()) throw std::runtime_error("expected an array of timelines");
                   // Timelines are appended in template order. The first becomes index 0, the one
                   // StartPlay runs.
                   for (auto& t : p.get_array()) h->playable_list.push_back(ReadInfo(go, t));
               }}});
}

// A copy of the timelines with their own steps (names kept), bound to the copies of objects inside
// the cloned tree and to the same objects outside it.
std::shared_ptr<engine::Component> CloneHelper(const engine::Component& c, engine::GameObject& go,
                                               engine::uiclone::CloneMap& map) {
    const auto* from = dynamic_cast<const UIAnimationHelper*>(&c);
    // The cast comes before AddComponent, so a component of another kind leaves the new object
    // untouched.
    if (!from) return nullptr;
    const auto& src = *from;
    auto d = go.AddComponent<UIAnimationHelper>();
    d->set_enabled(src.enabled());
    for (const auto& info : src.playable_list) {
        // Empty slots are dropped, so later indexes move down: [A, null, B] becomes [A, B] and B
        // goes from 2 to 1.
        if (!info) continue;
        // Copied field by field instead of through UIAnimationInfo::Clone, which appends "_clone"
        // to the name and would make StartPlayWithName miss the timeline in the cloned tree.
        auto copy = std::make_shared<UIAnimationInfo>();
        copy->name = info->name;
        copy->last_time = info->last_time;
        for (const auto& a : info->action_list) copy->action_list.push_back(a ? a->Clone() : nullptr);
        d->playable_list.push_back(std::move(copy));
    }
    // Rebinding waits for a fixup because a step may point at an object that is cloned after this
    // one, so the map is not complete yet. Capturing d by value keeps the new helper alive until
    // then.
    map.fixups.push_back([d](const engine::uiclone::CloneMap& m) {
        for (auto& info : d->playable_list)
            for (auto& a : info->action_list) {
                // Null steps were copied as null above, and a step need not have an object, so
                // both are checked before the lookup.
                if (!a || !a->bind_obj) continue;
                auto it = m.transforms.find(&a->bind_obj->transform());
                if (it != m.transforms.end()) a->bind_obj = it->second->gameObject().shared_from_this();
            }
    });
    return d;
}

// Registration happens in the constructor of a static object, so it takes effect during static
// initialization with no explicit call.
struct Registrar {
    Registrar() {
        engine::TemplateRegistry::Register("UIAnimationHelper", &ReadHelper);
        engine::uiclone::AddClonedKind(&CloneHelper);
    }
} registrar;

}  // namespace
}  // namespace kz9
