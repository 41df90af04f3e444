#include "engine/graphics/Shader.h"

#include <map>
#include <sstream>

#include "engine/core/StaticState.h"
#include "engine/graphics/ShaderLibrary.h"

namespace kz9::engine {

namespace {
// A function-local static is built on first use, so code running during static initialisation can
// call this in any order.
std::map<std::string, std::shared_ptr<Shader>>& Cache() {
    static std::map<std::string, std::shared_ptr<Shader>> c;
    return c;
}
std::set<std::string>& Keywords() {
    static std::set<std::string> k;
    return k;
}
// Lets a caller notice a changed keyword set by comparing one number instead of the set.
std::uint64_t keywordsVersion = 0;

// Needs no property or keyword to draw. The instance matrix takes four attribute locations, 6 to
// 9, one per column.
const char* kErrorSource = R"(#pragma queue 2000
#pragma cull off
#pragma vertex
layout(location = 0) in vec3 kz9_Position;
layout(location = 6) in mat4 kz9_Instance;
uniform mat4 kz9_MatrixVP;
void main() { gl_Position = kz9_MatrixVP * kz9_Instance * vec4(kz9_Position, 1.0); }
#pragma fragment
precision mediump float;
out vec4 kz9_Out;
void main() { kz9_Out = vec4(1.0, 0.0, 1.0, 1.0); }
)";
}  // namespace

Shader::Shader(std::string name, std::string file, std::string source)
    : file_(std::move(file)), source_(std::move(source)) {
    set_name(std::move(name));
    std::istringstream in(source_);
    std::string line;
    RenderState shared;
    RenderState* state = &shared;  // what state pragmas set: the shared defaults, then each pass's
    bool inCode = false;           // inside a vertex or fragment part
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string hash, what;
        words >> hash >> what;
        if (hash != "#pragma") continue;
        std::string v;
        if (what == "pass") {
            // Each pass starts as a copy of the shared state as parsed so far. The push may move
            // the vector's storage, so state is pointed at the new last element straight away.
            passes_.push_back(shared);
            state = &passes_.back();
            inCode = false;
            continue;
        }
        if (what == "vertex" || what == "fragment") inCode = true;
        if (inCode) continue;
        // Keywords, queue and properties go to members rather than to state, so they apply to the
        // whole shader even when written inside a pass.
        if (what == "multi_compile")
            while (words >> v) declared_.insert(v);
        else if (what == "queue") words >> queue_;
        else if (what == "property") {
            std::vector<float> f;
            float x;
            words >> v;
            while (words >> x) f.push_back(x);
            // The count of numbers picks the type: "_Cutoff 0.5" gives a float, "_Color 1 1 1 1" a
            // vec4. Any other count is ignored.
            if (f.size() == 1) defaults_.Set(PropertyToID(v), f[0]);
            else if (f.size() == 4) defaults_.Set(PropertyToID(v), glm::vec4(f[0], f[1], f[2], f[3]));
        }
        else if (what == "blend") {
            words >> v;
            state->blend = v == "alpha" ? RenderState::Blend::Alpha : v == "add" ? RenderState::Blend::Add : RenderState::Blend::Off;
        } else if (what == "zwrite") { words >> v; state->zwrite = v != "off"; }
        else if (what == "ztest") { words >> v; state->ztestAlways = v == "always"; }
        else if (what == "cull") { words >> v; state->cullBack = v != "off"; }
    }
    // Keeps passes_ non-empty, which state() relies on when it falls back to index 0.
    if (passes_.empty()) passes_.push_back(shared);
}

std::shared_ptr<Shader> Shader::Find(const std::string& name) {
    auto& cache = Cache();
    // The exact name wins over the prefixed one. The entry is stored under the name that matched,
    // so "UI/Default" ends up cached as "KZ9/UI/Default" and later short lookups hit it on the
    // second round.
    for (const std::string& n : {name, "KZ9/" + name}) {
        if (auto it = cache.find(n); it != cache.end()) return it->second;
        if (const ShaderFile* f = FindShaderFile(n)) {
            auto s = std::make_shared<Shader>(n, f->file, f->source);
            cache[n] = s;
            return s;
        }
    }
    return nullptr;
}

std::shared_ptr<Shader> Shader::Register(const std::string& name, const std::string& file, const std::string& source) {
    auto s = std::make_shared<Shader>(name, file, source);
    Cache()[name] = s;
    return s;
}

std::shared_ptr<Shader> Shader::ErrorShader() {
    static auto s = std::make_shared<Shader>("KZ9/Internal/Error", "(built in)", kErrorSource);
    return s;
}

std::vector<std::string> Shader::VariantKeywords(const std::set<std::string>& materialKeywords) const {
    std::vector<std::string> out;
    if (declared_.empty()) return out;
    // Walking the declared set gives sorted output without duplicates, even for a keyword enabled
    // both on the material and globally.
    for (const auto& k : declared_)
        if (materialKeywords.count(k) || Keywords().count(k)) out.push_back(k);
    return out;
}

std::string Shader::StageSource(bool fragment, const std::vector<std::string>& keywords, int pass) const {
    std::ostringstream out;
    out << "#version 320 es\n";
    out << (fragment ? "#define KZ9_FRAGMENT 1\n" : "#define KZ9_VERTEX 1\n");
    for (const auto& k : keywords) out << "#define " << k << " 1\n";
    // Restarts numbering after the defines, whose count varies with the variant.
    out << "#line 1\n";
    std::istringstream in(source_);
    std::string line;
    enum { Shared, Vertex, Fragment } part = Shared;
    int at = -1;  // the pass the line belongs to; -1 before the first (shared by all)
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string hash, what;
        words >> hash >> what;
        bool keep = true;
        if (hash == "#pragma") {
            keep = false;
            if (what == "pass") {
                ++at;
                part = Shared;
            } else if (what == "vertex") part = Vertex;
            else if (what == "fragment") part = Fragment;
        } else if ((part == Vertex && fragment) || (part == Fragment && !fragment) || (at >= 0 && at != pass)) {
            keep = false;
        }
        // A dropped line still writes its newline, which keeps later line numbers in step with the
        // file.
        out << (keep ? line : std::string()) << '\n';
    }
    return out.str();
}

void Shader::SetGlobalFloat(std::string_view n, float v) { Globals().Set(PropertyToID(n), v); }
void Shader::SetGlobalVector(std::string_view n, const glm::vec4& v) { Globals().Set(PropertyToID(n), v); }
void Shader::SetGlobalColor(std::string_view n, const Color& c) {
    Globals().Set(PropertyToID(n), glm::vec4(c.r, c.g, c.b, c.a));
}
void Shader::SetGlobalMatrix(std::string_view n, const glm::mat4& m) { Globals().Set(PropertyToID(n), m); }
void Shader::SetGlobalTexture(std::string_view n, std::shared_ptr<Texture> t) { Globals().Set(PropertyToID(n), std::move(t)); }
void Shader::SetGlobalBuffer(std::string_view n, std::shared_ptr<GraphicsBuffer> b) {
    Globals().Set(PropertyToID(n), std::move(b));
}
void Shader::EnableKeyword(const std::string& k) {
    // insert reports whether the set really changed, so enabling a keyword twice moves the version
    // once.
    if (Keywords().insert(k).second) ++keywordsVersion;
}
void Shader::DisableKeyword(const std::string& k) {
    if (Keywords().erase(k)) ++keywordsVersion;
}
std::uint64_t Shader::GlobalKeywordsVersion() { return keywordsVersion; }
bool Shader::IsKeywordEnabled(const std::string& k) { return Keywords().count(k) > 0; }
const std::set<std::string>& Shader::GlobalKeywords() { return Keywords(); }

PropertySheet& Shader::Globals() {
    static PropertySheet g;
    return g;
}

void Shader::ResetGlobals() {
    Globals().Clear();
    Keywords().clear();
    // Moves on even if no keyword was set; the number never restarts, so a version remembered from
    // before the reset cannot match.
    ++keywordsVersion;
}

}  // namespace kz9::engine

KZ9_STATIC_RESET(ShaderGlobals) { kz9::engine::Shader::ResetGlobals(); }
