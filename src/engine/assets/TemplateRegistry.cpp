/*
 * Keeps two process-wide stores behind static functions: component factories by kind name, and one
 * factory for nodes with a rectangle. Toolkits fill them, and template instantiation reads them
 * through pointers.
 */
#include "engine/assets/TemplateRegistry.h"

#include <algorithm>
#include <map>

namespace kz9::engine {
namespace {
// Function-local statics: registrars in other translation units run during static initialisation.
std::map<std::string, TemplateRegistry::ComponentFactory>& Factories() {
    static std::map<std::string, TemplateRegistry::ComponentFactory> m;
    return m;
}
TemplateRegistry::RectObjectFactory& RectFactory() {
    static TemplateRegistry::RectObjectFactory f;
    return f;
}
}  // namespace

void TemplateRegistry::Register(const std::string& kind, ComponentFactory factory) {
    Factories()[kind] = std::move(factory);
}
void TemplateRegistry::SetRectObjectFactory(RectObjectFactory factory) { RectFactory() = std::move(factory); }
bool TemplateRegistry::Has(const std::string& kind) { return Factories().count(kind) != 0; }
bool TemplateRegistry::HasRectObjectFactory() { return static_cast<bool>(RectFactory()); }

std::vector<std::string> TemplateRegistry::Kinds() {
    std::vector<std::string> out;
    for (auto& [k, _] : Factories()) out.push_back(k);
    return out;
}

// The pointer leads into the map itself. Map elements stay put when others are added, so it
// survives later registrations; registering the same kind again swaps the function behind it.
const TemplateRegistry::ComponentFactory* TemplateRegistry::Find(const std::string& kind) {
    auto it = Factories().find(kind);
    return it == Factories().end() ? nullptr : &it->second;
}

const TemplateRegistry::RectObjectFactory* TemplateRegistry::FindRectObjectFactory() {
    // An unset factory is reported as null, so a non-null result can be called without a second
    // test.
    return RectFactory() ? &RectFactory() : nullptr;
}

}  // namespace kz9::engine
