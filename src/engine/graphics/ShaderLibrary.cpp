#include "engine/graphics/ShaderLibrary.h"

#include <cstring>

namespace kz9::engine {

// Generated at configure time from shaders/.
extern const ShaderFile kEmbeddedShaders[];
extern const int kEmbeddedShaderCount;

namespace {
// Names the content asks for that draw exactly as another file does: the UI's particles are the
// scene's particles under the names effect prefabs use inside canvases.
struct Alias {
    const char* name;
    const char* target;
};
constexpr Alias kAliases[] = {
    {"Hidden/KZ9/Particles/UI/Additive", "KZ9/Particles/Additive"},
    {"Hidden/KZ9/Particles/UI/AlphaBlend", "KZ9/Particles/AlphaBlend"},
};

const ShaderFile* FindEmbedded(const std::string& name) {
    for (int i = 0; i < kEmbeddedShaderCount; ++i)
        if (name == kEmbeddedShaders[i].name) return &kEmbeddedShaders[i];
    return nullptr;
}
}  // namespace

const ShaderFile* FindShaderFile(const std::string& name) {
    if (const ShaderFile* f = FindEmbedded(name)) return f;
    for (const Alias& a : kAliases)
        if (name == a.name) return FindEmbedded(a.target);
    return nullptr;
}

std::vector<std::string> ShaderFileNames() {
    std::vector<std::string> out;
    for (int i = 0; i < kEmbeddedShaderCount; ++i) out.emplace_back(kEmbeddedShaders[i].name);
    for (const Alias& a : kAliases) out.emplace_back(a.name);
    return out;
}

}  // namespace kz9::engine
