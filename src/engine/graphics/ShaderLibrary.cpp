#include "engine/graphics/ShaderLibrary.h"

#include <cstring>

namespace kz9::engine {

// Generated at configure time from shaders/.
extern const ShaderFile kEmbeddedShaders[];
extern const int kEmbeddedShaderCount;

const ShaderFile* FindShaderFile(const std::string& name) {
    for (int i = 0; i < kEmbeddedShaderCount; ++i)
        if (name == kEmbeddedShaders[i].name) return &kEmbeddedShaders[i];
    return nullptr;
}

std::vector<std::string> ShaderFileNames() {
    std::vector<std::string> out;
    for (int i = 0; i < kEmbeddedShaderCount; ++i) out.emplace_back(kEmbeddedShaders[i].name);
    return out;
}

}  // namespace kz9::engine
