#pragma once
// Shaders: GLSL ES files named by their engine name ("KZ9/UI/Default" is shaders/KZ9/UI/Default.glsl),
// built into the program. A file holds its render state and keyword sets as pragma lines, then a
// vertex part and a fragment part:
//   #pragma queue 2000              draw order (below 2500 opaque, above transparent)
//   #pragma blend alpha|add|off     #pragma zwrite on|off   #pragma ztest lequal|always   #pragma cull back|off
//   #pragma multi_compile KZ9_A KZ9_B   keywords compiled as variants (each defined to 1 when enabled)
//   #pragma property _Color 1 1 1 1     the value of a property nothing sets (one number: a float)
//   #pragma vertex  ...  #pragma fragment  ...   (lines above "vertex" are shared by both parts)
// A file of several passes starts each with "#pragma pass": what comes before the first one is shared
// by every pass (its state pragmas are the passes' defaults), and each pass has its own state pragmas
// and its own vertex and fragment parts. A file without the pragma is one pass.
// Variants are compiled on first use. Global properties and keywords live here too.
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/Color.h"
#include "engine/graphics/PropertySheet.h"

namespace kz9::engine {

struct RenderState {
    enum class Blend { Off, Alpha, Add } blend = Blend::Off;
    bool zwrite = true;
    bool ztestAlways = false;
    bool cullBack = true;
};

class Shader : public Object {
public:
    Shader(std::string name, std::string file, std::string source);
    std::string TypeName() const override { return "Shader"; }

    // The shader of that name ("UI/Default" also finds "KZ9/UI/Default"); null when none exists.
    static std::shared_ptr<Shader> Find(const std::string& name);
    // Adds or replaces a shader by name (tests, tools); the compiled variants of the old one stay
    // with the old object.
    static std::shared_ptr<Shader> Register(const std::string& name, const std::string& file, const std::string& source);
    // The visible stand-in for a shader that is missing or does not compile (magenta).
    static std::shared_ptr<Shader> ErrorShader();

    const std::string& file() const { return file_; }
    int renderQueue() const { return queue_; }
    int passCount() const { return static_cast<int>(passes_.size()); }
    const RenderState& state(int pass = 0) const { return passes_[pass >= 0 && pass < passCount() ? pass : 0]; }
    const PropertySheet& defaults() const { return defaults_; }
    bool DeclaresKeyword(const std::string& k) const { return declared_.count(k) > 0; }
    // The enabled keywords that select a variant: the declared ones among the material's and the
    // global ones, sorted.
    std::vector<std::string> VariantKeywords(const std::set<std::string>& materialKeywords) const;
    // The text of one stage of a pass for a variant: a version line, the keyword defines, then the
    // file's lines with the other stage and the other passes blanked, so the compiler's line numbers
    // are the file's.
    std::string StageSource(bool fragment, const std::vector<std::string>& keywords, int pass = 0) const;

    // ---- global properties and keywords ----
    static void SetGlobalFloat(std::string_view name, float v);
    static void SetGlobalVector(std::string_view name, const glm::vec4& v);
    static void SetGlobalColor(std::string_view name, const Color& c);
    static void SetGlobalMatrix(std::string_view name, const glm::mat4& m);
    static void SetGlobalTexture(std::string_view name, std::shared_ptr<Texture> t);
    static void SetGlobalBuffer(std::string_view name, std::shared_ptr<GraphicsBuffer> b);
    // The same by property id (PropertyToID), for values set every frame.
    static void SetGlobalFloatById(int id, float v) { Globals().Set(id, v); }
    static void SetGlobalVectorById(int id, const glm::vec4& v) { Globals().Set(id, v); }
    static void SetGlobalColorById(int id, const Color& c) { Globals().Set(id, glm::vec4(c.r, c.g, c.b, c.a)); }
    static void SetGlobalMatrixById(int id, const glm::mat4& m) { Globals().Set(id, m); }
    static void SetGlobalTextureById(int id, std::shared_ptr<Texture> t) { Globals().Set(id, std::move(t)); }
    static void EnableKeyword(const std::string& k);
    static void DisableKeyword(const std::string& k);
    static bool IsKeywordEnabled(const std::string& k);
    static PropertySheet& Globals();
    static const std::set<std::string>& GlobalKeywords();
    static std::uint64_t GlobalKeywordsVersion();  // moves on with every global keyword change
    static void ResetGlobals();

private:
    std::string file_;
    std::string source_;
    std::set<std::string> declared_;
    int queue_ = 2000;
    std::vector<RenderState> passes_;
    PropertySheet defaults_;
};

}  // namespace kz9::engine
