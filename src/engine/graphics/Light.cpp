/*
 * Keeps a process-wide list of enabled lights, oldest first, from which the main directional light
 * is picked.
 */
#include "engine/graphics/Light.h"

#include <algorithm>

namespace kz9::engine {

namespace {
std::vector<Light*>& Enabled() {
    static std::vector<Light*> v;
    return v;
}
void Drop(Light* l) {
    auto& v = Enabled();
    v.erase(std::remove(v.begin(), v.end(), l), v.end());
}
}  // namespace

Light::Light() = default;
Light::~Light() { Drop(this); }
void Light::OnEnable() {
    // Dropped first, so a second enable moves the light to the end instead of listing it twice.
    Drop(this);
    Enabled().push_back(this);
}
void Light::OnDisable() { Drop(this); }

Light* Light::MainDirectional() {
    for (Light* l : Enabled())
        if (l->type == Type::Directional && l->isActiveAndEnabled()) return l;
    return nullptr;
}

}  // namespace kz9::engine
