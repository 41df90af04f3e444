#include "engine/graphics/Material.h"

#include "engine/graphics/Texture.h"

namespace kz9::engine {

namespace {
template <class M, class V>
V Lookup(const M& map, const std::string& name, V fallback) {
    auto it = map.find(name);
    return it == map.end() ? fallback : it->second;
}
}  // namespace

Material::Material(std::string shaderName, std::vector<std::string> declared)
    : shaderName_(std::move(shaderName)), declared_(declared.begin(), declared.end()) {
    set_name(shaderName_);
}

Material::Material(const Material& o)
    : Object(), renderQueue(o.renderQueue), shaderName_(o.shaderName_), declared_(o.declared_),
      keywords_(o.keywords_), floats_(o.floats_), vectors_(o.vectors_), colors_(o.colors_),
      matrices_(o.matrices_), textures_(o.textures_) {
    set_name(o.name());
}

std::shared_ptr<Material> Material::DefaultUI() {
    static auto m = std::make_shared<Material>("UI/Default", std::vector<std::string>{"_MainTex", "_Color"});
    return m;
}

float Material::GetFloat(const std::string& n) const { return Lookup(floats_, n, 0.f); }
glm::vec4 Material::GetVector(const std::string& n) const { return Lookup(vectors_, n, glm::vec4(0)); }
Color Material::GetColor(const std::string& n) const { return Lookup(colors_, n, Color::clear()); }
glm::mat4 Material::GetMatrix(const std::string& n) const { return Lookup(matrices_, n, glm::mat4(1)); }
std::shared_ptr<Texture> Material::GetTexture(const std::string& n) const {
    return Lookup(textures_, n, std::shared_ptr<Texture>());
}

}  // namespace kz9::engine
