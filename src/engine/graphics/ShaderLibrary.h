#pragma once
// The shader files built into the program (shaders/ of the source tree), by engine name.
#include <string>
#include <vector>

namespace kz9::engine {

struct ShaderFile {
    const char* name;    // "KZ9/UI/Default"
    const char* file;    // "shaders/KZ9/UI/Default.glsl"
    const char* source;
};

const ShaderFile* FindShaderFile(const std::string& name);
std::vector<std::string> ShaderFileNames();

}  // namespace kz9::engine
