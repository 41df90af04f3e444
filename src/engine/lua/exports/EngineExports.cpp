// Scene objects, transforms, component lookup, time, application, preferences and the console
// log, under Engine.
#include "engine/console/Console.h"
#include "engine/core/GameObject.h"
#include "engine/core/Player.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/device/Device.h"
#include "engine/lua/LuaExport.h"
#include "engine/store/Prefs.h"

namespace kz9::engine {
namespace {

using ComponentList = std::vector<std::shared_ptr<Component>>;

bool IsA(const Component& c, const luab::TypeInfo* want) {
    const luab::TypeInfo* t = luab::Registry::Get().Find(typeid(c));
    if (!t) t = luab::Slot<Component>();
    return t && t->DerivesFrom(want);
}

std::shared_ptr<Component> First(const ComponentList& list, const luab::TypeInfo* want) {
    for (auto& c : list)
        if (!c->IsDestroyed() && IsA(*c, want)) return c;
    return nullptr;
}

ComponentList All(const ComponentList& list, const luab::TypeInfo* want) {
    ComponentList out;
    for (auto& c : list)
        if (!c->IsDestroyed() && IsA(*c, want)) out.push_back(c);
    return out;
}

// Component lookup shared by GameObject and Component (the type argument is at stack index 2).
template <class Self>
void AddLookups(LuaClass<Self>& cls, GameObject& (*objectOf)(Self&)) {
    using luab::LuaTypeArg;
    auto inChildren = [objectOf](Self& s, LuaTypeArg t, bool inactive) {
        return First(objectOf(s).template GetComponentsInChildren<Component>(inactive), t.type);
    };
    auto allInChildren = [objectOf](Self& s, LuaTypeArg t, bool inactive) {
        return All(objectOf(s).template GetComponentsInChildren<Component>(inactive), t.type);
    };
    cls.Method("GetComponent", [objectOf](Self& s, LuaTypeArg t) { return First(objectOf(s).components(), t.type); })
        .Method("GetComponents", [objectOf](Self& s, LuaTypeArg t) { return All(objectOf(s).components(), t.type); })
        .Method("GetComponentInChildren", [inChildren](Self& s, LuaTypeArg t) { return inChildren(s, t, false); })
        .Method("GetComponentInChildren", inChildren)
        .Method("GetComponentsInChildren", [allInChildren](Self& s, LuaTypeArg t) { return allInChildren(s, t, false); })
        .Method("GetComponentsInChildren", allInChildren)
        .Method("GetComponentInParent", [objectOf](Self& s, LuaTypeArg t) -> std::shared_ptr<Component> {
            for (Transform* p = &objectOf(s).transform(); p; p = p->parent())
                if (auto c = First(p->gameObject().components(), t.type)) return c;
            return nullptr;
        });
}

GameObject& ObjectOfGo(GameObject& g) { return g; }
GameObject& ObjectOfComponent(Component& c) { return c.gameObject(); }

std::string AnyText(lua_State* L, int idx) {
    std::size_t n = 0;
    const char* s = luaL_tolstring(L, idx, &n);
    std::string out(s, n);
    lua_pop(L, 1);
    return out;
}

template <void (*Write)(const std::string&)>
int LogRaw(lua_State* L) {
    Write(AnyText(L, 1));
    return 0;
}

int IsNilRaw(lua_State* L) {
    lua_pushboolean(L, luab::IsNilAt(L, 1));
    return 1;
}

Player& CurrentPlayer() { return Player::Current(); }

}  // namespace

KZ9_LUA_EXPORTS(EngineScene) {
    x.Class<Object>("Engine.Object")
        .Property("name", [](const Object& o) { return o.name(); }, [](Object& o, const std::string& n) { o.set_name(n); })
        .Method("GetInstanceID", [](const Object& o) { return o.instanceId(); })
        .Raw("IsNil", &IsNilRaw)
        .StaticMethod("Destroy", [](const std::shared_ptr<GameObject>& g) { if (g) Destroy(g); })
        .StaticMethod("Destroy", [](const std::shared_ptr<Component>& c) { if (c) Destroy(c); })
        .StaticMethod("DestroyImmediate", [](const std::shared_ptr<GameObject>& g) { if (g) DestroyImmediate(g); })
        .StaticMethod("DestroyImmediate", [](const std::shared_ptr<Component>& c) { if (c) DestroyImmediate(c); })
        .StaticMethod("DontDestroyOnLoad", [](GameObject& g) { g.DontDestroyOnLoad(); })
        .Meta("__eq", [](const Object& a, const Object& b) { return &a == &b; });

    auto go = x.Class<GameObject>("Engine.GameObject")
                  .Base<Object>()
                  .Factory([] { return GameObject::Create(); })
                  .Factory([](const std::string& name) { return GameObject::Create(name); })
                  .StaticMethod("Find", [](const std::string& name) { return GameObject::Find(name); })
                  .Property("transform", [](const GameObject& g) { return g.transformPtr(); })
                  .Property("activeSelf", &GameObject::activeSelf)
                  .Property("activeInHierarchy", &GameObject::activeInHierarchy)
                  .Method("SetActive", &GameObject::SetActive)
                  .Property("layer", &GameObject::layer, &GameObject::set_layer)
                  .Field("tag", &GameObject::tag)
                  .Method("CompareTag", [](const GameObject& g, const std::string& t) { return g.tag == t; })
                  .Method("AddComponent", [](GameObject& g, luab::LuaTypeArg t) {
                      if (!t.type->addComponent) throw luab::BindError(t.type->name + " cannot be added as a component");
                      return t.type->addComponent(g);
                  });
    AddLookups<GameObject>(go, &ObjectOfGo);

    auto comp = x.Class<Component>("Engine.Component")
                    .Base<Object>()
                    .Property("gameObject", [](const Component& c) { return c.gameObjectPtr(); })
                    .Property("transform", [](const Component& c) { return c.gameObject().transformPtr(); })
                    .Property("enabled", &Component::enabled, &Component::set_enabled)
                    .Property("isActiveAndEnabled", &Component::isActiveAndEnabled)
                    .Method("StopAllCoroutines", &Component::StopAllRoutines);
    AddLookups<Component>(comp, &ObjectOfComponent);

    // A started routine as scripts see it: poll isDone (from a Lua coroutine, yielding between
    // polls); error is the message of an exception that ended it, nil otherwise.
    x.Class<RoutineState>("Engine.Coroutine")
        .Property("isDone", [](const RoutineState& r) { return r.done || r.stopped; })
        .Property("error", [](const RoutineState& r) -> std::optional<std::string> {
            if (!r.error) return std::nullopt;
            try {
                std::rethrow_exception(r.error);
            } catch (const std::exception& e) {
                return std::string(e.what());
            } catch (...) {
                return std::string("unknown error");
            }
        });

    x.Class<Transform>("Engine.Transform")
        .Base<Component>()
        .Property("position", &Transform::position, &Transform::set_position)
        .Property("localPosition", &Transform::localPosition, &Transform::set_localPosition)
        .Property("rotation", &Transform::rotation, &Transform::set_rotation)
        .Property("localRotation", &Transform::localRotation, &Transform::set_localRotation)
        .Property("eulerAngles", &Transform::eulerAngles, &Transform::set_eulerAngles)
        .Property("localEulerAngles", &Transform::localEulerAngles, &Transform::set_localEulerAngles)
        .Property("localScale", &Transform::localScale, &Transform::set_localScale)
        .Property("lossyScale", &Transform::lossyScale)
        .Property("localToWorldMatrix", &Transform::localToWorldMatrix)
        .Property("worldToLocalMatrix", &Transform::worldToLocalMatrix)
        .Property("forward", &Transform::forward)
        .Property("up", &Transform::up)
        .Property("right", &Transform::right)
        .Property("parent", &Transform::parent, [](Transform& t, Transform* p) { t.SetParent(p, true); })
        .Property("childCount", &Transform::childCount)
        .Property("root", [](Transform& t) { return t.root(); })
        .Method("SetParent", [](Transform& t, Transform* p) { t.SetParent(p, true); })
        .Method("SetParent", [](Transform& t, Transform* p, bool worldStays) { t.SetParent(p, worldStays); })
        .Method("GetChild", [](const Transform& t, int i) -> Transform& { return t.GetChild(i); })
        .Method("Find", [](const Transform& t, const std::string& path) { return t.Find(path); })
        .Method("IsChildOf", &Transform::IsChildOf)
        .Method("GetSiblingIndex", &Transform::GetSiblingIndex)
        .Method("SetSiblingIndex", &Transform::SetSiblingIndex)
        .Method("SetAsLastSibling", &Transform::SetAsLastSibling)
        .Method("SetAsFirstSibling", &Transform::SetAsFirstSibling)
        .Method("TransformPoint", [](const Transform& t, const glm::vec3& p) { return t.TransformPoint(p); })
        .Method("InverseTransformPoint", [](const Transform& t, const glm::vec3& p) { return t.InverseTransformPoint(p); })
        .Method("TransformDirection", [](const Transform& t, const glm::vec3& d) { return t.TransformDirection(d); })
        .Method("Translate", [](Transform& t, const glm::vec3& d) { t.Translate(d); })
        .Method("Translate", [](Transform& t, float dx, float dy, float dz) { t.Translate({dx, dy, dz}); })
        .Method("Rotate", [](Transform& t, const glm::vec3& e) { t.Rotate(e); })
        .Method("Rotate", [](Transform& t, float ex, float ey, float ez) { t.Rotate({ex, ey, ez}); })
        .Method("LookAt", [](Transform& t, const glm::vec3& target) { t.LookAt(target); });

    x.Class<FrameTime>("Engine.Time")
        .StaticProperty("time", [] { return CurrentPlayer().time().time; })
        .StaticProperty("realtimeSinceStartup", [] { return CurrentPlayer().time().realtimeSinceStartup; })
        .StaticProperty("deltaTime", [] { return CurrentPlayer().time().deltaTime; })
        .StaticProperty("unscaledDeltaTime", [] { return CurrentPlayer().time().unscaledDeltaTime; })
        .StaticProperty("unscaledTime", [] { return CurrentPlayer().time().unscaledTime; })
        .StaticProperty("frameCount", [] { return CurrentPlayer().time().frameCount; })
        .StaticProperty("timeScale", [] { return CurrentPlayer().timeScale(); },
                        [](double s) { CurrentPlayer().set_timeScale(s); });

    x.Enum<Reachability>("Engine.NetworkReachability")
        .Value("NotReachable", Reachability::NotReachable)
        .Value("ReachableViaCarrierDataNetwork", Reachability::ViaCarrierData)
        .Value("ReachableViaLocalAreaNetwork", Reachability::ViaLocalArea);

    x.Class<Player>("Engine.Application")
        .StaticMethod("Quit", [] { CurrentPlayer().Quit(0); })
        .StaticMethod("Quit", [](int code) { CurrentPlayer().Quit(code); })
        .StaticProperty("isPaused", [] { auto* p = Player::CurrentOrNull(); return p && p->isPaused(); })
        .StaticProperty("isQuitting", [] { auto* p = Player::CurrentOrNull(); return p && p->quitRequested(); })
        .StaticProperty("isDevelopmentBuild", [] { return Device::Profile().developmentBuild; })
        .StaticProperty("isEditor", [] { return false; })
        .StaticProperty("platform", [] { return Device::Profile().platform; })
        .StaticProperty("persistentDataPath", [] { return Device::Profile().dataPath; })
        .StaticProperty("identifier", [] { return Device::Profile().packageId; })
        .StaticProperty("version", [] { return Device::Profile().appVersion; })
        .StaticProperty("systemLanguage", [] { return Device::Profile().language; })
        .StaticProperty("internetReachability", [] { return Device::Profile().reachability; });

    x.Class<Prefs>("Engine.PlayerPrefs")
        .StaticMethod("SetInt", [](const std::string& k, long long v) { Prefs::SetInt(k, v); })
        .StaticMethod("GetInt", [](const std::string& k) { return Prefs::GetInt(k, 0); })
        .StaticMethod("GetInt", [](const std::string& k, long long d) { return Prefs::GetInt(k, d); })
        .StaticMethod("SetFloat", [](const std::string& k, double v) { Prefs::SetFloat(k, v); })
        .StaticMethod("GetFloat", [](const std::string& k) { return Prefs::GetFloat(k, 0); })
        .StaticMethod("GetFloat", [](const std::string& k, double d) { return Prefs::GetFloat(k, d); })
        .StaticMethod("SetString", [](const std::string& k, const std::string& v) { Prefs::SetString(k, v); })
        .StaticMethod("GetString", [](const std::string& k) { return Prefs::GetString(k, ""); })
        .StaticMethod("GetString", [](const std::string& k, const std::string& d) { return Prefs::GetString(k, d); })
        .StaticMethod("HasKey", &Prefs::HasKey)
        .StaticMethod("DeleteKey", &Prefs::DeleteKey)
        .StaticMethod("DeleteAll", &Prefs::DeleteAll)
        .StaticMethod("Save", &Prefs::Save);

    x.Class<Console>("Engine.Debug")
        .Raw("Log", &LogRaw<&Console::Info>)
        .Raw("LogWarning", &LogRaw<&Console::Warning>)
        .Raw("LogError", &LogRaw<&Console::Error>)
        .StaticProperty("isDebugBuild", [] { return Device::Profile().developmentBuild; });
}

}  // namespace kz9::engine
