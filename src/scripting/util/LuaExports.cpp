// The script utility surface and the allocation-free math helpers as scripts see them.
#include "engine/core/StaticState.h"
#include "engine/core/Transform.h"
#include "engine/graphics/Camera.h"
#include "engine/core/Color.h"
#include "engine/gui/EventData.h"
#include "engine/gui/EventSystem.h"
#include "engine/gui/RectTransform.h"
#include "engine/gui/Toggle.h"
#include "engine/gui/ToggleGroup.h"
#include "engine/lua/LuaExport.h"
#include "scripting/util/CameraUtil.h"
#include "scripting/util/ColorUtil.h"
#include "scripting/util/LegacyAnimationUtil.h"
#include "scripting/util/LuaCallHostUtil.h"
#include "scripting/util/MatrixUtil.h"
#include "scripting/util/TransformUtil.h"

namespace kz9 {

using engine::Camera;
using engine::Component;
using engine::GameObject;
using engine::Transform;
using engine::luab::LuaTypeArg;

namespace {

// typeid on the reference gives the object's dynamic class, which is looked up in the binding
// registry. A component whose exact class is not registered there matches nothing, even if one of
// its C++ bases is `want`.
bool IsA(const Component& c, const engine::luab::TypeInfo* want) {
    const engine::luab::TypeInfo* t = engine::luab::Registry::Get().Find(typeid(c));
    return t && t->DerivesFrom(want);
}

// Finds the first component that is of type `want` or derives from it. The node's own components
// are tried before the descendants, so a match on the node itself wins; null means neither search
// found one. FindChildComponent and FComp share this.
std::shared_ptr<Component> OwnOrDescendant(GameObject& node, const engine::luab::TypeInfo* want) {
    for (auto& c : node.components())
        if (!c->IsDestroyed() && IsA(*c, want)) return c;
    for (auto& c : node.GetComponentsInChildren<Component>(true))
        if (IsA(*c, want)) return c;
    return nullptr;
}

// An empty path means `parent` itself. A path that leads nowhere and a node without such a
// component both give null, so a script cannot tell the two apart; FComp throws for the first.
std::shared_ptr<Component> FindChildComponent(Transform& parent, const std::string& path, LuaTypeArg type) {
    Transform* node = path.empty() ? &parent : parent.Find(path);
    return node ? OwnOrDescendant(node->gameObject(), type.type) : nullptr;
}

// Registry keys of the list userdata last made for the shared buffer, and of that buffer.
const char kHitListKey = 0;
// Only the addresses of these two objects serve as keys, never their values, so they have to stay
// two separate objects.
const char kHitBufferKey = 0;

// Returns two values to the script: the list over the shared buffer, then the number of hits. The
// list is the same userdata from query to query while the buffer stays, so a script that keeps it
// sees later results in it and must copy what it wants to retain.
int RaycastAllNonAllocRaw(lua_State* L) {
    using engine::luab::Stack;
    const glm::vec3 origin = Stack<glm::vec3>::Get(L, 1), dir = Stack<glm::vec3>::Get(L, 2);
    const float maxDistance = static_cast<float>(luaL_checknumber(L, 3));
    const int mask = static_cast<int>(luaL_checkinteger(L, 4));
    int count = 0;
    // This runs before the registry is looked at because the cached list is valid only for the
    // buffer this query filled.
    auto& hits = LuaCallHostUtil::RaycastAllNonAlloc(origin, dir, maxDistance, mask, count);
    // One list per buffer, made once: repeated queries create nothing on the script side. The list
    // holds the buffer it shows, so a later InitRaycastHitArray cannot free it under a script.
    // (The cached list keeps its buffer alive, so a new buffer never shares its address.)
    bool cached = false;
    // On the first call this reads nil, for which lua_touserdata gives null. That never equals the
    // buffer's address, so the list gets made. A second query on the same buffer matches and takes
    // the cached list.
    lua_rawgetp(L, LUA_REGISTRYINDEX, &kHitBufferKey);
    const bool same = lua_touserdata(L, -1) == static_cast<void*>(&hits);
    lua_pop(L, 1);
    if (same) {
        // lua_rawgetp pushes a value even when it is nil, so a nil is popped again. Either way,
        // exactly one list lies below the count at the return.
        cached = lua_rawgetp(L, LUA_REGISTRYINDEX, &kHitListKey) != LUA_TNIL;
        if (!cached) lua_pop(L, 1);
    }
    if (!cached) {
        Stack<std::vector<engine::RaycastHit>>::PushRef(L, hits, LuaCallHostUtil::_raycastHits);
        // lua_rawsetp pops what it stores. The duplicate goes to the registry and the original
        // stays on the stack as the first return value.
        lua_pushvalue(L, -1);
        lua_rawsetp(L, LUA_REGISTRYINDEX, &kHitListKey);
        // A light userdata is a bare address and keeps nothing alive; the list stored under the
        // other key does that. The two entries must be replaced together, or the address check
        // would vouch for a list over another buffer.
        lua_pushlightuserdata(L, &hits);
        lua_rawsetp(L, LUA_REGISTRYINDEX, &kHitBufferKey);
    }
    lua_pushinteger(L, count);
    return 2;
}

// GetCsArray(type, length): a zero-filled host list of the element type, named by its type table
// (Engine.Vector3) or, for plain values, by name ("int", "float", "double", "string").
// Every field zero, as a fresh array of the type holds (a colour's alpha and a plane's normal too).
template <class E>
E Zero() {
    if constexpr (std::is_same_v<E, glm::mat4>) {
        // The one-argument constructor puts its value on the diagonal and zero elsewhere, so 0
        // clears all sixteen elements.
        return glm::mat4(0.f);
    } else if constexpr (std::is_same_v<E, glm::quat>) {
        return glm::quat(0.f, 0.f, 0.f, 0.f);
    } else if constexpr (std::is_same_v<E, engine::Color>) {
        return engine::Color(0, 0, 0, 0);
    } else if constexpr (std::is_same_v<E, engine::Color32>) {
        return engine::Color32(0, 0, 0, 0);
    } else if constexpr (std::is_same_v<E, engine::Plane>) {
        engine::Plane p;
        p.normal = glm::vec3(0.f);
        return p;
    } else if constexpr (std::is_same_v<E, engine::Ray>) {
        engine::Ray r;
        r.direction = glm::vec3(0.f);
        return r;
    } else {
        // Value initialisation gives 0 for numbers and an empty string for std::string. A type
        // added to ListMakerFor whose default is not all zero needs a branch of its own above.
        return E{};
    }
}

// Backs the fixed-type factories such as GetVector3Array. A negative length is clamped, so -3
// gives an empty list, whereas GetCsArray raises an error for it.
template <class E>
std::vector<E> ZeroList(int n) {
    return std::vector<E>(static_cast<std::size_t>(std::max(0, n)), Zero<E>());
}

// The form GetCsArray uses: it has the same signature for every element type, so one table of
// function pointers can hold all the instances. The length has already been checked for sign by
// the caller.
template <class E>
void PushZeroList(lua_State* L, std::size_t n) {
    engine::luab::Stack<std::vector<E>>::Push(L, std::vector<E>(n, Zero<E>()));
}

using ListMaker = void (*)(lua_State*, std::size_t);

// A linear search by exact, case-sensitive name. To support another element type, add a row here
// with the name its type table carries; null means there is no typed list for that name.
ListMaker ListMakerFor(const std::string& name) {
    static const std::pair<const char*, ListMaker> kMakers[] = {
        {"int", &PushZeroList<int>},
        {"float", &PushZeroList<float>},
        {"double", &PushZeroList<double>},
        {"string", &PushZeroList<std::string>},
        {"Engine.Vector2", &PushZeroList<glm::vec2>},
        {"Engine.Vector3", &PushZeroList<glm::vec3>},
        {"Engine.Vector4", &PushZeroList<glm::vec4>},
        {"Engine.Quaternion", &PushZeroList<glm::quat>},
        {"Engine.Color", &PushZeroList<engine::Color>},
        {"Engine.Color32", &PushZeroList<engine::Color32>},
        {"Engine.Matrix4x4", &PushZeroList<glm::mat4>},
        {"Engine.Bounds", &PushZeroList<engine::Bounds>},
        {"Engine.Ray", &PushZeroList<engine::Ray>},
        {"Engine.Plane", &PushZeroList<engine::Plane>},
    };
    for (const auto& [n, make] : kMakers)
        if (name == n) return make;
    return nullptr;
}

int GetCsArrayRaw(lua_State* L) {
    std::string name;
    // lua_type is compared instead of using lua_isstring, which also accepts numbers.
    if (lua_type(L, 1) == LUA_TSTRING) {
        name = lua_tostring(L, 1);
    } else if (const engine::luab::TypeInfo* t = engine::luab::TypeFromLua(L, 1)) {
        name = t->name;
    } else {
        return luaL_argerror(L, 1, "element type expected (a type table or a type name)");
    }
    const lua_Integer n = luaL_checkinteger(L, 2);
    if (n < 0) return luaL_argerror(L, 2, "length must not be negative");
    const ListMaker make = ListMakerFor(name);
    if (!make) return luaL_error(L, "GetCsArray: no typed arrays of %s", name.c_str());
    make(L, static_cast<std::size_t>(n));
    return 1;
}

// EditorLoadAsset(path, callback): a routine for the scripts' coroutine runners. Its first resume
// calls callback(nil) and ends; there is no editor asset database on the device.
int EditorLoadAssetStep(lua_State* L) {
    // Upvalue 1 is the callback that EditorLoadAssetRaw bound into the closure.
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_pushnil(L);
    // The call is unprotected and has no continuation: an error in the callback ends the coroutine
    // with that error, and the callback cannot yield.
    lua_call(L, 1, 0);
    return 0;
}

// The path is checked but not used. Nothing is called here: the callback runs when the returned
// coroutine is first resumed. It must be a real function, as a callable table fails the type
// check.
int EditorLoadAssetRaw(lua_State* L) {
    luaL_checkstring(L, 1);
    luaL_checktype(L, 2, LUA_TFUNCTION);
    lua_State* co = lua_newthread(L);
    lua_pushvalue(L, 2);
    // The closure takes the copied callback off the stack as its upvalue, leaving the closure on
    // top of the new thread.
    lua_pushcclosure(L, &EditorLoadAssetStep, 1);
    // A coroutine starts with the function lying on its own stack, so the closure moves there.
    // That leaves the thread on top of L as the single return value.
    lua_xmove(L, co, 1);
    return 1;
}

}  // namespace

KZ9_STATIC_RESET(LuaCallHostUtil) { LuaCallHostUtil::ResetStatics(); }

// Raw entries read and push Lua stack values themselves, while StaticMethod entries are typed
// functions. Where a C++ name is overloaded, as with SetLayer or AddChild, a lambda picks the
// overload, because a plain &U::SetLayer would not name one function.
KZ9_LUA_EXPORTS(ScriptingUtil) {
    using glm::mat4;
    using glm::vec3;
    using U = LuaCallHostUtil;

    x.Class<CameraUtil>("CameraUtil")
        .Raw("GetVPMatrixNoGc", &CameraUtil::GetVPMatrixNoGc)
        .Raw("GetViewMatrixNoGc", &CameraUtil::GetViewMatrixNoGc)
        .Raw("GetProjectionMatrixNoGc", &CameraUtil::GetProjectionMatrixNoGc)
        .Raw("WorldToScreenPointNoGc", &CameraUtil::WorldToScreenPointNoGc)
        .Raw("WorldToViewportPointNoGc", &CameraUtil::WorldToViewportPointNoGc)
        .Raw("ViewportToWorldPointNoGc", &CameraUtil::ViewportToWorldPointNoGc);

    x.Class<TransformUtil>("TransformUtil")
        .Raw("GetPositionNoGc", &TransformUtil::GetPositionNoGc)
        .Raw("GetLocalPositionNoGc", &TransformUtil::GetLocalPositionNoGc)
        .Raw("GetEulerAnglesNoGc", &TransformUtil::GetEulerAnglesNoGc)
        .Raw("GetLocalEulerAnglesNoGc", &TransformUtil::GetLocalEulerAnglesNoGc)
        .Raw("GetLocalScaleNoGc", &TransformUtil::GetLocalScaleNoGc)
        .StaticMethod("SetWorldPositionByLocalPosition", &TransformUtil::SetWorldPositionByLocalPosition)
        .StaticMethod("SetX", &TransformUtil::SetX)
        .StaticMethod("SetY", &TransformUtil::SetY)
        .StaticMethod("SetZ", &TransformUtil::SetZ)
        .StaticMethod("MoveX", &TransformUtil::MoveX)
        .StaticMethod("MoveY", &TransformUtil::MoveY)
        .StaticMethod("MoveZ", &TransformUtil::MoveZ)
        .StaticMethod("SetRotation", &TransformUtil::SetRotation)
        .StaticMethod("SetRotationX", &TransformUtil::SetRotationX)
        .StaticMethod("SetRotationY", &TransformUtil::SetRotationY)
        .StaticMethod("SetRotationZ", &TransformUtil::SetRotationZ)
        .StaticMethod("RotateX", &TransformUtil::RotateX)
        .StaticMethod("RotateY", &TransformUtil::RotateY)
        .StaticMethod("RotateZ", &TransformUtil::RotateZ)
        .StaticMethod("SetScaleX", &TransformUtil::SetScaleX)
        .StaticMethod("SetScaleY", &TransformUtil::SetScaleY)
        .StaticMethod("SetScaleZ", &TransformUtil::SetScaleZ)
        .StaticMethod("MoveChildrenTo", &TransformUtil::MoveChildrenTo);

    x.Class<ColorUtil>("ColorUtil")
        .Raw("LerpNoGc", &ColorUtil::LerpNoGc)
        .Raw("LinearNoGc", &ColorUtil::LinearNoGc)
        .Raw("Set", &ColorUtil::Set)
        .StaticMethod("Linear", &ColorUtil::Linear);

    x.Class<MatrixUtil>("MatrixUtil").Raw("MultiplyPointNoGc", &MatrixUtil::MultiplyPointNoGc);

    // This script class is wider than the C++ one: PlayQueuedNoReturn comes from
    // LegacyAnimationUtil, and helpers such as GetCurrToggle, UIRaycastAll and AddMissingComponent
    // exist only as the lambdas below.
    x.Class<LuaCallHostUtil>("LuaCallHostUtil")
        .StaticMethod("PlayQueuedNoReturn", &LegacyAnimationUtil::PlayQueuedNoReturn)
        .StaticField("IsDirty", &U::IsDirty)
        .StaticField("planes", &U::planes)
        .StaticMethod("Raycast", [](const engine::Ray& r, engine::LuaOut<engine::RaycastHit> hit) { return U::Raycast(r, *hit); })
        .StaticMethod("Raycast", [](const vec3& o, const vec3& d, engine::LuaOut<vec3> pos, float maxDistance, int mask) {
            return U::Raycast(o, d, *pos, maxDistance, mask);
        })
        .StaticMethod("RaycastLayerMask", [](const engine::Ray& r, int mask, engine::LuaOut<engine::RaycastHit> hit) {
            return U::RaycastLayerMask(r, mask, *hit);
        })
        .StaticMethod("InitRaycastHitArray", &U::InitRaycastHitArray)
        .Raw("RaycastAllNonAlloc", &RaycastAllNonAllocRaw)
        .StaticMethod("GetValue", &U::GetValue)
        .StaticMethod("SetLayer", [](GameObject& g, int layer) { U::SetLayer(g, layer); })
        .StaticMethod("SetLayer", [](Transform& t, int layer) { U::SetLayer(t, layer); })
        .StaticMethod("AddChild", [](GameObject& p, const GameObject* t, bool isRect, bool changeLayer) {
            return U::AddChild(p, t, isRect, changeLayer);
        })
        .StaticMethod("AddChild", [](Transform& p, const GameObject* t, bool isRect, bool changeLayer) {
            // The Transform form goes through its game object to the same operation, so scripts
            // may pass either.
            return U::AddChild(p.gameObject(), t, isRect, changeLayer);
        })
        .StaticMethod("SetParentAndAlign", [](GameObject& c, GameObject* p, bool isRect, bool changeLayer) {
            U::SetParentAndAlign(c, p, isRect, changeLayer);
        })
        .StaticMethod("SetParentAndAlign", [](Transform& c, GameObject* p, bool isRect) { U::SetParentAndAlign(c, p, isRect); })
        .StaticMethod("RemoveChild", [](GameObject& p) { U::RemoveChild(p.transform()); })
        .StaticMethod("RemoveChild", [](Transform& p) { U::RemoveChild(p); })
        .StaticMethod("GetCurrToggle", [](const engine::ToggleGroup& g) -> std::shared_ptr<engine::Toggle> {
            auto on = g.ActiveToggles();
            // With several toggles on, the first one listed is returned; with none on, the result
            // is null.
            return on.empty() ? nullptr : on.front();
        })
        .StaticMethod("GetUIRect", [](const GameObject& g) { return g.GetComponent<engine::RectTransform>(); })
        .StaticMethod("UIRaycastAll", [] {
            auto* es = engine::EventSystem::current();
            // Without a current event system, scripts get an empty list and can loop over the
            // result without a nil check.
            return es ? es->RaycastAll(es->pointerPosition()) : std::vector<engine::RaycastResult>{};
        })
        .StaticMethod("AddMissingComponent", [](GameObject& g, LuaTypeArg t) -> std::shared_ptr<Component> {
            // Only the object's own components count, not its children's. A live component of a
            // derived type also satisfies the request, so asking for a base type adds nothing when
            // a subclass is already there.
            for (auto& c : g.components())
                if (!c->IsDestroyed() && IsA(*c, t.type)) return c;
            // A type registered without an addComponent function cannot be created from here. This
            // is checked after the search, so an existing component of such a type is still
            // returned.
            if (!t.type->addComponent) throw engine::luab::BindError(t.type->name + " cannot be added as a component");
            return t.type->addComponent(g);
        })
        .StaticMethod("FindChildComponent", &FindChildComponent)
        .StaticMethod("FindChildObject", &U::FindChildObject)
        .StaticMethod("FComp", [](Transform& p, const std::string& path, LuaTypeArg t) {
            // Unlike FindChildComponent, this passes an empty path straight to Find and does not
            // take it as the parent itself.
            Transform* node = p.Find(path);
            if (!node) throw std::runtime_error("FComp: no child at \"" + path + "\" under " + p.name());
            // Only a missing child throws; a child that exists but has no matching component still
            // gives null.
            return OwnOrDescendant(node->gameObject(), t.type);
        })
        .StaticMethod("FGO", &U::FGO)
        .StaticMethod("ExitApp", &U::ExitApp)
        .StaticMethod("StringCompare", &U::StringCompare)
        .StaticMethod("StringToLower", [](const std::string& s) { return U::StringToLower(s); })
        .StaticMethod("StringToUpper", [](const std::string& s) { return U::StringToUpper(s); })
        .Raw("IsNil", [](lua_State* L) {
            // Registered raw so that the test sees the Lua value itself, whatever its type, with
            // no conversion to a host type first.
            lua_pushboolean(L, engine::luab::IsNilAt(L, 1));
            return 1;
        })
        .StaticMethod("CalculateReflectionMatrix", &U::CalculateReflectionMatrix)
        .StaticMethod("sgn", &U::sgn)
        .StaticMethod("CalculateObliqueMatrix", &U::CalculateObliqueMatrix)
        .StaticMethod("TestPlanesAABB", &U::TestPlanesAABB)
        .StaticMethod("CalculateLightCameraFrustom", &U::CalculateLightCameraFrustom)
        .Raw("EditorLoadAsset", &EditorLoadAssetRaw)
        .Raw("GetCsArray", &GetCsArrayRaw)
        .StaticMethod("GetVector3Array", &ZeroList<vec3>)
        .StaticMethod("GetPlaneArray", &ZeroList<engine::Plane>)
        .StaticMethod("GetMatrixArray", &ZeroList<mat4>)
        .StaticMethod("CalculateFrustumCornersWorld", &U::CalculateFrustumCornersWorld)
        .StaticMethod("ConvertStringToBytes", &U::ConvertStringToBytes);
    // The members that reach the start-up (translation, CDN filter downloads) are in its face:
    // startup/LangUtilLuaExports.cpp.
}

}  // namespace kz9
