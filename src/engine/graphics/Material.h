#pragma once
// A material: a shader name, the properties that shader declares, and property values. Values can be
// set for any name; HasProperty answers only for declared ones, as shaders do.
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec4.hpp>

#include "engine/core/Object.h"
#include "engine/core/Color.h"

namespace kz9::engine {

class Texture;

class Material : public Object {
public:
    explicit Material(std::string shaderName = "UI/Default", std::vector<std::string> declared = {});
    Material(const Material& other);  // a copy with its own values (new Material(mat))
    std::string TypeName() const override { return "Material"; }

    // The material every graphic draws with when it has none of its own.
    static std::shared_ptr<Material> DefaultUI();

    const std::string& shaderName() const { return shaderName_; }
    bool HasProperty(const std::string& name) const { return declared_.count(name) > 0; }
    void DeclareProperty(const std::string& name) { declared_.insert(name); }

    void SetFloat(const std::string& name, float v) { floats_[name] = v; }
    float GetFloat(const std::string& name) const;
    void SetVector(const std::string& name, const glm::vec4& v) { vectors_[name] = v; }
    glm::vec4 GetVector(const std::string& name) const;
    void SetColor(const std::string& name, const Color& c) { colors_[name] = c; }
    Color GetColor(const std::string& name) const;
    void SetMatrix(const std::string& name, const glm::mat4& m) { matrices_[name] = m; }
    glm::mat4 GetMatrix(const std::string& name) const;
    void SetTexture(const std::string& name, std::shared_ptr<Texture> t) { textures_[name] = std::move(t); }
    std::shared_ptr<Texture> GetTexture(const std::string& name) const;

    void EnableKeyword(const std::string& k) { keywords_.insert(k); }
    void DisableKeyword(const std::string& k) { keywords_.erase(k); }
    bool IsKeywordEnabled(const std::string& k) const { return keywords_.count(k) > 0; }
    int renderQueue = 3000;

private:
    std::string shaderName_;
    std::set<std::string> declared_;
    std::set<std::string> keywords_;
    std::map<std::string, float> floats_;
    std::map<std::string, glm::vec4> vectors_;
    std::map<std::string, Color> colors_;
    std::map<std::string, glm::mat4> matrices_;
    std::map<std::string, std::shared_ptr<Texture>> textures_;
};

}  // namespace kz9::engine
