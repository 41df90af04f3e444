// The process-wide export tables, filled once from the registered export functions.
#include <boost/core/demangle.hpp>

#include <stdexcept>
#include <unordered_map>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/lua/LuaExport.h"
#include "engine/lua/LuaInternal.h"

namespace kz9::engine {
namespace luab {
namespace {

// Gathers export functions as registrars are constructed, then runs them once to fill the
// process-wide tables of types, members and free functions. A registrar only queues its function;
// Registry::EnsureBuilt calls the queue and afterwards links each type to its base. Types are
// found by C++ type through a map and by Lua name through a scan. Conflicting registrations throw
// std::logic_error, while repeated methods and free functions gather as overloads.
struct PendingExport {
    const char* name;
    void (*fn)(LuaExports&);
};
// A function-local static is built on first use, so a registrar constructed during static
// initialisation in another source file finds the vector ready.
std::vector<PendingExport>& PendingExports() {
    static std::vector<PendingExport> v;
    return v;
}
std::unordered_map<std::type_index, TypeInfo*>& ByType() {
    static std::unordered_map<std::type_index, TypeInfo*> m;
    return m;
}

}  // namespace

std::vector<std::unique_ptr<Member>>& FreeFunctions() {
    static std::vector<std::unique_ptr<Member>> v;
    return v;
}

Registry& Registry::Get() {
    static Registry r;
    return r;
}

void Registry::EnsureBuilt() {
    if (built_) return;
    // Set before the exports run, so a nested call returns at once. It also stays set if an export
    // throws, and a later call does not run them again.
    built_ = true;
    LuaExports x;
    for (auto& p : PendingExports()) p.fn(x);
    // Bases are linked in a second pass because a derived type may be exported before its base. A
    // baseCpp of void means no base.
    for (auto& t : types_) {
        if (t->baseCpp == typeid(void)) continue;
        t->base = Find(t->baseCpp);
        if (!t->base)
            throw std::logic_error("Lua export " + t->name + ": its base " + DemangledName(t->baseCpp.name()) +
                                   " is not exported");
    }
}

// Adding the same C++ type under the same name returns the existing entry and ignores the new
// kind. One type under two names, or one name for two types, throws.
TypeInfo& Registry::Add(std::string name, std::type_index cpp, TypeKind kind) {
    if (TypeInfo* t = Find(cpp)) {
        if (t->name != name)
            throw std::logic_error("Lua export: " + DemangledName(cpp.name()) + " exported as both " + t->name +
                                   " and " + name);
        return *t;
    }
    if (FindByName(name)) throw std::logic_error("Lua export: two types named " + name);
    auto t = std::make_unique<TypeInfo>();
    t->name = std::move(name);
    t->cpp = cpp;
    t->kind = kind;
    // The entry is on the heap, so this reference and the map's pointer stay valid when the vector
    // grows.
    TypeInfo& ref = *t;
    types_.push_back(std::move(t));
    ByType()[cpp] = &ref;
    return ref;
}

TypeInfo* Registry::Find(std::type_index cpp) const {
    auto& m = ByType();
    auto it = m.find(cpp);
    return it == m.end() ? nullptr : it->second;
}

TypeInfo* Registry::FindByName(const std::string& name) const {
    for (auto& t : types_)
        if (t->name == name) return t.get();
    return nullptr;
}

Member& AddMember(TypeInfo& t, const std::string& name, MemberKind kind) {
    // A method or static method registered again under its name is an overload.
    if (kind == MemberKind::Method || kind == MemberKind::StaticMethod || kind == MemberKind::Meta)
        for (auto& m : t.members)
            if (m->name == name && m->kind == kind) return *m;
    // Kind is not compared here: a second field "x" throws, and so does a static method "x" beside
    // a method "x".
    for (auto& m : t.members)
        if (m->name == name)
            throw std::logic_error("Lua export " + t.name + ": member " + name + " registered twice");
    auto m = std::make_unique<Member>();
    m->name = name;
    m->kind = kind;
    m->owner = &t;
    m->fullName = t.name + "." + name;
    t.members.push_back(std::move(m));
    return *t.members.back();
}

// Overloads are matched on the whole dotted name. "Game.Util.Log" is stored with the name "Log"
// and no owner type.
void AddFunction(const std::string& dottedName, std::unique_ptr<Invoker> inv) {
    for (auto& f : FreeFunctions())
        if (f->fullName == dottedName) {
            f->overloads.push_back(std::move(inv));
            return;
        }
    auto m = std::make_unique<Member>();
    auto dot = dottedName.rfind('.');
    m->name = dot == std::string::npos ? dottedName : dottedName.substr(dot + 1);
    m->kind = MemberKind::StaticMethod;
    m->fullName = dottedName;
    m->overloads.push_back(std::move(inv));
    FreeFunctions().push_back(std::move(m));
}

std::string DemangledName(const std::type_info& t) { return DemangledName(t.name()); }
std::string DemangledName(const char* mangled) { return boost::core::demangle(mangled); }

void NotExported(const std::type_info& t) {
    throw BindError("type " + DemangledName(t) + " is not exported to Lua");
}

bool IsExported(const std::type_info& t) { return Registry::Get().Find(t) != nullptr; }

// Replaces the content of out instead of appending to it. The exported Lua name comes first, so
// messages show the name scripts use.
void PushTypeName(std::string& out, const std::type_info& t) {
    if (TypeInfo* ti = Registry::Get().Find(t)) out = ti->name;
    else if (t == typeid(void)) out = "void";
    else out = DemangledName(t);
}

// The result shares ownership with the object's existing shared_ptr. It is empty when no
// shared_ptr manages the object, or when it is neither a Component nor a GameObject.
std::shared_ptr<void> OwnerOf(const Object* o) {
    if (auto* c = dynamic_cast<const Component*>(o)) return std::const_pointer_cast<Component>(c->weak_from_this().lock());
    if (auto* g = dynamic_cast<const GameObject*>(o)) return std::const_pointer_cast<GameObject>(g->weak_from_this().lock());
    return nullptr;
}

}  // namespace luab

// Keeps the name pointer without copying the text, so the string must outlive the queue. A
// function queued after EnsureBuilt has finished is not run.
LuaExportRegistrar::LuaExportRegistrar(const char* name, void (*fn)(LuaExports&)) {
    luab::PendingExports().push_back({name, fn});
}

}  // namespace kz9::engine
