/*
 * Builds materials, finds their shader and does the typed reads for materials and per-draw
 * property blocks. A read finds the value by id and gives a neutral default when it is missing or
 * stored as another type, so a float read of a vector gives 0. Colours are stored as vectors, so
 * either kind of read works on them.
 */
#include "engine/graphics/Material.h"

#include "engine/graphics/Shader.h"
#include "engine/graphics/Texture.h"

namespace kz9::engine {

Material::Material(std::string shaderName, std::vector<std::string> declared)
    : shaderName_(std::move(shaderName)), declared_(declared.begin(), declared.end()) {
    set_name(shaderName_);
    // The draw order comes from the shader; materials of unknown shaders draw with the UI.
    if (auto s = Shader::Find(shaderName_)) {
        shader_ = s;
        renderQueue = s->renderQueue();
    }
}

// keywordsVersion_ and variantCache_ stay at their defaults, so the copy looks up its own shader
// variant. Textures are held by shared pointer and remain shared.
Material::Material(const Material& o)
    : Object(), renderQueue(o.renderQueue), shaderName_(o.shaderName_), declared_(o.declared_),
      keywords_(o.keywords_), values_(o.values_), shader_(o.shader_) {
    set_name(o.name());
}

std::shared_ptr<Material> Material::DefaultUI() {
    static auto m = std::make_shared<Material>("KZ9/UI/Default", std::vector<std::string>{"_MainTex", "_Color"});
    return m;
}

// Looked up on first use if the constructor found none; the answer is kept, the error shader
// included.
const std::shared_ptr<Shader>& Material::shader() const {
    if (!shader_) {
        shader_ = Shader::Find(shaderName_);
        if (!shader_) shader_ = Shader::ErrorShader();
    }
    return shader_;
}

void Material::set_shader(const std::shared_ptr<Shader>& s) {
    if (!s) return;
    shaderName_ = s->name();
    shader_ = s;
    renderQueue = s->renderQueue();
    // A shader change doesn't move keywordsVersion_, so without this the cached variant of the old
    // shader could still look valid.
    variantCache_ = {};
}

float Material::GetFloatById(int id) const {
    auto* v = values_.Get<float>(id);
    return v ? *v : 0.f;
}
glm::vec4 Material::GetVectorById(int id) const {
    auto* v = values_.Get<glm::vec4>(id);
    return v ? *v : glm::vec4(0);
}
Color Material::GetColorById(int id) const {
    auto* v = values_.Get<glm::vec4>(id);
    return v ? Color(v->x, v->y, v->z, v->w) : Color::clear();
}
glm::mat4 Material::GetMatrixById(int id) const {
    auto* v = values_.Get<glm::mat4>(id);
    return v ? *v : glm::mat4(1);
}
std::shared_ptr<Texture> Material::GetTextureById(int id) const {
    auto* v = values_.Get<std::shared_ptr<Texture>>(id);
    return v ? *v : nullptr;
}

float MaterialPropertyBlock::GetFloatById(int id) const {
    auto* v = values_.Get<float>(id);
    return v ? *v : 0.f;
}
glm::vec4 MaterialPropertyBlock::GetVectorById(int id) const {
    auto* v = values_.Get<glm::vec4>(id);
    return v ? *v : glm::vec4(0);
}
Color MaterialPropertyBlock::GetColorById(int id) const {
    auto* v = values_.Get<glm::vec4>(id);
    return v ? Color(v->x, v->y, v->z, v->w) : Color::clear();
}

}  // namespace kz9::engine
