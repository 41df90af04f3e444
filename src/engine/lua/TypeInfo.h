#pragma once
// The binding layer's tables: one TypeInfo per exported host type, built once from the registered
// exports, then installed into every new Lua state. Internal to engine/lua and LuaExport.h.
#include <lua.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <typeindex>
#include <utility>
#include <vector>

namespace kz9::engine {
class Component;
class GameObject;
}

namespace kz9::engine::luab {

struct TypeInfo;

// A host-side failure inside a binding call; the call's thunk turns it into a Lua error prefixed
// with the member's full name.
struct BindError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Something callable from Lua with a fixed parameter list (one overload).
struct Invoker {
    virtual ~Invoker() = default;
    virtual int LuaArity() const = 0;                          // Lua values taken
    virtual bool Accepts(lua_State* L, int first, int nargs) const = 0;  // kinds check, for overloads
    virtual int Call(lua_State* L, int first) const = 0;       // returns the number of results
    virtual std::string Signature(bool dropSelf) const = 0;    // "(int, string) -> bool"
};

// A field or property: read pushes one value; write takes the value at `valueIdx`.
struct Accessor {
    virtual ~Accessor() = default;
    virtual void Get(lua_State* L, int selfIdx) const = 0;
    virtual void Set(lua_State* L, int selfIdx, int valueIdx) const = 0;
    virtual bool ReadOnly() const = 0;
    virtual std::string TypeName() const = 0;
    // Optional unchecked read for the common case (exact type, plain value); false = use Get.
    bool (*fast)(lua_State* L, const Accessor* self) = nullptr;
};

enum class MemberKind { Field, Property, Method, StaticField, StaticProperty, StaticMethod, Raw, Meta };

struct Member {
    std::string name;
    MemberKind kind = MemberKind::Method;
    TypeInfo* owner = nullptr;
    std::string fullName;  // "Engine.Transform.SetParent"
    std::unique_ptr<Accessor> accessor;
    std::vector<std::unique_ptr<Invoker>> overloads;
    lua_CFunction raw = nullptr;
    bool IsStatic() const {
        return kind == MemberKind::StaticField || kind == MemberKind::StaticProperty ||
               kind == MemberKind::StaticMethod || kind == MemberKind::Raw;
    }
    bool IsData() const {
        return kind == MemberKind::Field || kind == MemberKind::Property ||
               kind == MemberKind::StaticField || kind == MemberKind::StaticProperty;
    }
};

enum class TypeKind { Class, Value, Enum };

struct TypeInfo {
    std::string name;  // full dotted Lua name
    std::type_index cpp{typeid(void)};
    TypeKind kind = TypeKind::Class;
    // Base type: resolved at install from its C++ type; toBase adjusts this type's pointer.
    std::type_index baseCpp{typeid(void)};
    void* (*toBase)(void*) = nullptr;
    TypeInfo* base = nullptr;
    // Engine objects: whether the object behind the pointer was destroyed.
    bool (*isDestroyed)(void*) = nullptr;
    // Components scripts may add with GameObject:AddComponent(Type).
    std::shared_ptr<Component> (*addComponent)(GameObject&) = nullptr;
    std::vector<std::unique_ptr<Member>> members;  // registration order
    std::unique_ptr<Member> ctor;                  // overloads called by TypeTable(...)
    std::vector<std::pair<std::string, long long>> enumValues;

    Member* Find(const std::string& n) const {
        for (auto& m : members)
            if (m->name == n) return m.get();
        return nullptr;
    }
    bool DerivesFrom(const TypeInfo* t) const {
        for (const TypeInfo* p = this; p; p = p->base)
            if (p == t) return true;
        return false;
    }
};

// Userdata made by the binding layer start with this header.
enum class BoxKind : std::uint8_t { Object, Value, List, Dictionary, Function };
constexpr std::uint32_t kBoxMagic = 0x4b5a3942;
struct BoxHeader {
    std::uint32_t magic = kBoxMagic;
    BoxKind kind = BoxKind::Object;
    const TypeInfo* type = nullptr;
};
struct ObjectBox : BoxHeader {
    void* ptr = nullptr;        // typed as `type`'s C++ class
    std::shared_ptr<void> hold; // keeps the object alive; empty when the host owns it
};
template <class T>
struct ValueBox : BoxHeader {
    T value;
};

// Box header of the userdata at idx, or null when it is not one of ours.
inline BoxHeader* ToBox(lua_State* L, int idx) {
    auto* h = static_cast<BoxHeader*>(lua_touserdata(L, idx));  // null unless a userdata
    if (!h || lua_rawlen(L, idx) < sizeof(BoxHeader)) return nullptr;  // light userdata: length 0
    return h->magic == kBoxMagic ? h : nullptr;
}

// Process-wide registry.
class Registry {
public:
    static Registry& Get();
    // Runs the registered export functions once.
    void EnsureBuilt();
    TypeInfo& Add(std::string name, std::type_index cpp, TypeKind kind);
    TypeInfo* Find(std::type_index cpp) const;
    TypeInfo* FindByName(const std::string& name) const;
    const std::vector<std::unique_ptr<TypeInfo>>& types() const { return types_; }

private:
    std::vector<std::unique_ptr<TypeInfo>> types_;
    bool built_ = false;
};

// The TypeInfo of T, set when T is registered (fast path for conversions).
template <class T>
TypeInfo*& Slot() {
    static TypeInfo* p = nullptr;
    return p;
}

// Pushes an object pointer typed as `type` (identity kept by `key`, the complete object address).
void PushObject(lua_State* L, void* ptr, const TypeInfo* type, const void* key, std::shared_ptr<void> hold);
// The object pointer at idx converted to `want`; throws BindError naming both types on mismatch,
// on nil (unless allowNil) and on a destroyed engine object.
void* ToObject(lua_State* L, int idx, const TypeInfo* want, bool allowNil, ObjectBox** boxOut = nullptr);
// The exported type a script names: a type table (Engine.Transform) or its name ("Transform",
// "Engine.Transform"); null when it names none.
const TypeInfo* TypeFromLua(lua_State* L, int idx);
// "number", "Engine.Transform", ... for messages.
std::string KindName(lua_State* L, int idx);
std::string DemangledName(const std::type_info& t);
std::string DemangledName(const char* mangled);
[[noreturn]] void NotExported(const std::type_info& t);

}  // namespace kz9::engine::luab
