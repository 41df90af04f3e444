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

// The file of an engine name; a few names share another's file (see ShaderLibrary.cpp).
const ShaderFile* FindShaderFile(const std::string& name);
std::vector<std::string> ShaderFileNames();

}  // namespace kz9::engine
