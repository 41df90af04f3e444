// Scene objects, transforms, component lookup and time, under Engine: the core's Lua face (the
// binding layer sits on core, so core's exports live here).
#include "engine/core/GameObject.h"
#include "engine/core/Player.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/lua/LuaExport.h"

namespace kz9::engine {
namespace {

using ComponentList = std::vector<std::shared_ptr<Component>>;

// Uses the object's dynamic type, so a component held as a plain Component is still judged by its
// real class. The want argument may name a base type as well as the exact one.
bool IsA(const Component& c, const luab::TypeInfo* want) {
    const luab::TypeInfo* t = luab::Registry::Get().Find(typeid(c));
    // A class with no registry entry of its own is judged by Component's ancestry instead.
    if (!t) t = luab::Slot<Component>();
    // If Component has no entry either, t is still null and the answer is false.
    return t && t->DerivesFrom(want);
}

// Returns the earliest match in list order. Destroyed components can still be in the list, so they
// are skipped here. No match gives a null pointer.
std::shared_ptr<Component> First(const ComponentList& list, const luab::TypeInfo* want) {
    for (auto& c : list)
        if (!c->IsDestroyed() && IsA(*c, want)) return c;
    return nullptr;
}

// Applies the same filter as First but keeps every match in list order. The result shares
// ownership of the components, and with no match it is an empty list.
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
    // The Lua type is known only at run time, while GetComponentsInChildren needs a C++ type, so
    // this gathers everything as Component and filters afterwards. objectOf is captured by value
    // because the registered lambdas outlive this call.
    auto inChildren = [objectOf](Self& s, LuaTypeArg t, bool inactive) {
        return First(objectOf(s).template GetComponentsInChildren<Component>(inactive), t.type);
    };
    auto allInChildren = [objectOf](Self& s, LuaTypeArg t, bool inactive) {
        return All(objectOf(s).template GetComponentsInChildren<Component>(inactive), t.type);
    };
    // These two search only the object itself. The InChildren names are registered twice, and the
    // form without a flag passes false for inactive.
    cls.Method("GetComponent", [objectOf](Self& s, LuaTypeArg t) { return First(objectOf(s).components(), t.type); })
        .Method("GetComponents", [objectOf](Self& s, LuaTypeArg t) { return All(objectOf(s).components(), t.type); })
        .Method("GetComponentInChildren", [inChildren](Self& s, LuaTypeArg t) { return inChildren(s, t, false); })
        .Method("GetComponentInChildren", inChildren)
        .Method("GetComponentsInChildren", [allInChildren](Self& s, LuaTypeArg t) { return allInChildren(s, t, false); })
        .Method("GetComponentsInChildren", allInChildren)
        .Method("GetComponentInParent", [objectOf](Self& s, LuaTypeArg t) -> std::shared_ptr<Component> {
            // Starts at the object's own transform, so a match there wins over any ancestor. The
            // walk then climbs one parent at a time and ends at the root, whose parent is null.
            for (Transform* p = &objectOf(s).transform(); p; p = p->parent())
                if (auto c = First(p->gameObject().components(), t.type)) return c;
            return nullptr;
        });
}

GameObject& ObjectOfGo(GameObject& g) { return g; }
// Lets AddLookups serve components too: a lookup called on a component starts from the object it
// belongs to.
GameObject& ObjectOfComponent(Component& c) { return c.gameObject(); }

// A raw Lua function, so the value at index 1 is tested as it stands, without first being
// converted to an Object reference. The returned 1 tells Lua that one result was pushed.
int IsNilRaw(lua_State* L) {
    lua_pushboolean(L, luab::IsNilAt(L, 1));
    return 1;
}

// Looked up on each access and not stored at registration, so the Time properties follow whichever
// player is current when a script reads them.
Player& CurrentPlayer() { return Player::Current(); }

}  // namespace

KZ9_LUA_EXPORTS(EngineScene) {
    // Destroy and DestroyImmediate take shared pointers so that a null can be ignored. Equality
    // compares addresses: two objects with the same name are still different, while two handles to
    // one object are equal.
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

    // The builder is kept in a variable so that AddLookups can add the shared lookup methods to
    // the same class afterwards.
    auto go = x.Class<GameObject>("Engine.GameObject")
                  .Base<Object>()
                  .Factory([] { return GameObject::Create(); })
                  .Factory([](const std::string& name) { return GameObject::Create(name); })
                  .StaticMethod("Find", [](const std::string& name) { return GameObject::Find(name); })
                  .Property("transform", [](const GameObject& g) { return g.transformPtr(); })
                  .Fields()
                  .Method("SetActive", &GameObject::SetActive)
                  .Method("CompareTag", [](const GameObject& g, const std::string& t) { return g.tag == t; })
                  .Method("AddComponent", [](GameObject& g, luab::LuaTypeArg t) {
                      // addComponent is empty for types that cannot be created this way, so it is
                      // checked before the call and the script gets an error with the type's name.
                      if (!t.type->addComponent) throw luab::BindError(t.type->name + " cannot be added as a component");
                      return t.type->addComponent(g);
                  });
    AddLookups<GameObject>(go, &ObjectOfGo);

    // gameObject and transform have getters only, so a script cannot move a component to another
    // object.
    auto comp = x.Class<Component>("Engine.Component")
                    .Base<Object>()
                    .Property("gameObject", [](const Component& c) { return c.gameObjectPtr(); })
                    .Property("transform", [](const Component& c) { return c.gameObject().transformPtr(); })
                    .Fields()
                    .Property("isActiveAndEnabled", &Component::isActiveAndEnabled)
                    .Method("StopAllCoroutines", &Component::StopAllRoutines);
    AddLookups<Component>(comp, &ObjectOfComponent);

    // A started routine as scripts see it: poll isDone (from a Lua coroutine, yielding between
    // polls); error is the message of an exception that ended it, nil otherwise.
    x.Class<RoutineState>("Engine.Coroutine")
        .Property("isDone", [](const RoutineState& r) { return r.done || r.stopped; })
        .Property("error", [](const RoutineState& r) -> std::optional<std::string> {
            // No stored exception means nil, whether the routine is still running, was stopped or
            // finished normally. isDone tells these apart from a running one.
            if (!r.error) return std::nullopt;
            try {
                // A stored exception_ptr cannot be inspected directly, so it is thrown again here
                // just to read its message. Both handlers return, so nothing escapes to the
                // caller.
                std::rethrow_exception(r.error);
            } catch (const std::exception& e) {
                return std::string(e.what());
            } catch (...) {
                // Something thrown that does not derive from std::exception has no message to
                // read, but error must still be non-nil.
                return std::string("unknown error");
            }
        });

    // Assigning parent does the same as SetParent with one argument: both pass true for
    // worldStays. Only the two-argument form lets a script pass false. Translate and Rotate accept
    // either one vector or three numbers.
    x.Class<Transform>("Engine.Transform")
        .Base<Component>()
        .Fields()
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

    // Everything here is static and reads the current player, so scripts need no Time instance.
    // timeScale is the only property with a setter.
    x.Class<FrameTime>("Engine.Time")
        .StaticProperty("time", [] { return CurrentPlayer().time().time; })
        .StaticProperty("realtimeSinceStartup", [] { return CurrentPlayer().time().realtimeSinceStartup; })
        .StaticProperty("deltaTime", [] { return CurrentPlayer().time().deltaTime; })
        .StaticProperty("unscaledDeltaTime", [] { return CurrentPlayer().time().unscaledDeltaTime; })
        .StaticProperty("unscaledTime", [] { return CurrentPlayer().time().unscaledTime; })
        .StaticProperty("frameCount", [] { return CurrentPlayer().time().frameCount; })
        .StaticProperty("timeScale", [] { return CurrentPlayer().timeScale(); },
                        [](double s) { CurrentPlayer().set_timeScale(s); });
}

}  // namespace kz9::engine
