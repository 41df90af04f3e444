/*
 * Renders the binding registry as plain text. DescribeLuaApi makes sure the registry is built,
 * sorts pointers to its types by name and writes one block per type, handing the members of
 * classes and value types to DescribeMember. The free functions follow, sorted by full name, with
 * a line for each overload. Signatures are asked of the registered overloads themselves, so the
 * text follows what was actually bound.
 */
#include "engine/lua/LuaApi.h"

#include <algorithm>

#include "engine/lua/LuaInternal.h"

namespace kz9::engine {
namespace {
using namespace luab;

const char* KindWord(MemberKind k) {
    switch (k) {
        case MemberKind::Field: return "field";
        case MemberKind::Property: return "property";
        case MemberKind::Method: return "method";
        case MemberKind::StaticField: return "static field";
        case MemberKind::StaticProperty: return "static property";
        case MemberKind::StaticMethod: return "static method";
        case MemberKind::Raw: return "raw function";
        case MemberKind::Meta: return "metamethod";
    }
    return "member";
}

void DescribeMember(std::string& out, const Member& m) {
    if (m.IsData()) {
        out += "  " + std::string(KindWord(m.kind)) + " " + m.name + ": " + m.accessor->TypeName();
        if (m.accessor->ReadOnly()) out += " (read-only)";
        out += "\n";
        return;
    }
    if (m.kind == MemberKind::Raw) {
        out += "  raw function " + m.name + "(...)\n";
        return;
    }
    // An instance method's signature leaves out self; a metamethod's keeps its operands, self
    // included.
    for (auto& o : m.overloads)
        out += "  " + std::string(KindWord(m.kind)) + " " + m.name +
               o->Signature(m.kind == MemberKind::Method) + "\n";
}

}  // namespace

std::string DescribeLuaApi() {
    // The tables have to be filled before types() and FreeFunctions() are read below.
    Registry::Get().EnsureBuilt();
    std::vector<const TypeInfo*> types;
    for (auto& t : Registry::Get().types()) types.push_back(t.get());
    std::sort(types.begin(), types.end(), [](const TypeInfo* a, const TypeInfo* b) { return a->name < b->name; });
    std::string out;
    for (const TypeInfo* t : types) {
        if (t->kind == TypeKind::Enum) {
            out += "enum " + t->name + "\n";
            for (auto& [n, v] : t->enumValues) out += "  " + n + " = " + std::to_string(v) + "\n";
            continue;
        }
        out += (t->kind == TypeKind::Value ? "value " : "class ") + t->name;
        if (t->base) out += " : " + t->base->name;
        out += "\n";
        if (t->ctor)
            for (auto& o : t->ctor->overloads) {
                std::string sig = o->Signature(false);
                // A constructor's result is the type itself, so the text is cut at the arrow:
                // "(int, float) -> ProtoLayer" prints as "new(int, float)". Without an arrow, find
                // gives npos and the whole signature stays.
                out += "  new" + sig.substr(0, sig.find(" -> ")) + "\n";
            }
        for (auto& m : t->members) DescribeMember(out, *m);
    }
    std::vector<const Member*> fns;
    for (auto& f : FreeFunctions()) fns.push_back(f.get());
    std::sort(fns.begin(), fns.end(), [](const Member* a, const Member* b) { return a->fullName < b->fullName; });
    for (const Member* f : fns)
        for (auto& o : f->overloads) out += "function " + f->fullName + o->Signature(false) + "\n";
    return out;
}

}  // namespace kz9::engine
