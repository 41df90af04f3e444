#pragma once
// A material: a shader (by name), the properties that shader declares, property values by interned
// id (the setters by name look the id up; the ById forms take it), keywords and a draw order.
// Values can be set for any name; HasProperty answers only for declared ones, as shaders do.
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec4.hpp>

#include "engine/core/Object.h"
#include "engine/core/Color.h"
#include "engine/graphics/PropertySheet.h"

namespace kz9::engine {

class Shader;
class Texture;

class Material : public Object {
public:
    explicit Material(std::string shaderName = "KZ9/UI/Default", std::vector<std::string> declared = {});
    Material(const Material& other);  // a copy with its own values (new Material(mat))
    std::string TypeName() const override { return "Material"; }

    // The material every graphic draws with when it has none of its own.
    static std::shared_ptr<Material> DefaultUI();

    const std::string& shaderName() const { return shaderName_; }
    // The shader drawn with; the error shader when the name finds none.
    const std::shared_ptr<Shader>& shader() const;
    // Draws with another shader from now on, taking its draw order (the values stay).
    void set_shader(const std::shared_ptr<Shader>& s);
    bool HasProperty(const std::string& name) const { return declared_.count(name) > 0; }
    void DeclareProperty(const std::string& name) { declared_.insert(name); }

    void SetFloat(std::string_view name, float v) { SetFloatById(PropertyToID(name), v); }
    void SetFloatById(int id, float v) { values_.Set(id, v); }
    float GetFloat(std::string_view name) const { return GetFloatById(PropertyToID(name)); }
    float GetFloatById(int id) const;
    void SetVector(std::string_view name, const glm::vec4& v) { SetVectorById(PropertyToID(name), v); }
    void SetVectorById(int id, const glm::vec4& v) { values_.Set(id, v); }
    glm::vec4 GetVector(std::string_view name) const { return GetVectorById(PropertyToID(name)); }
    glm::vec4 GetVectorById(int id) const;
    void SetColor(std::string_view name, const Color& c) { SetColorById(PropertyToID(name), c); }
    void SetColorById(int id, const Color& c) { SetVectorById(id, glm::vec4(c.r, c.g, c.b, c.a)); }
    Color GetColor(std::string_view name) const { return GetColorById(PropertyToID(name)); }
    Color GetColorById(int id) const;
    void SetMatrix(std::string_view name, const glm::mat4& m) { SetMatrixById(PropertyToID(name), m); }
    void SetMatrixById(int id, const glm::mat4& m) { values_.Set(id, m); }
    glm::mat4 GetMatrix(std::string_view name) const { return GetMatrixById(PropertyToID(name)); }
    glm::mat4 GetMatrixById(int id) const;
    void SetTexture(std::string_view name, std::shared_ptr<Texture> t) { SetTextureById(PropertyToID(name), std::move(t)); }
    void SetTextureById(int id, std::shared_ptr<Texture> t) { values_.Set(id, std::move(t)); }
    std::shared_ptr<Texture> GetTexture(std::string_view name) const { return GetTextureById(PropertyToID(name)); }
    std::shared_ptr<Texture> GetTextureById(int id) const;
    const PropertySheet& properties() const { return values_; }

    void EnableKeyword(const std::string& k) { keywords_.insert(k); ++keywordsVersion_; }
    void DisableKeyword(const std::string& k) { keywords_.erase(k); ++keywordsVersion_; }
    bool IsKeywordEnabled(const std::string& k) const { return keywords_.count(k) > 0; }
    const std::set<std::string>& keywords() const { return keywords_; }
    // Moves on with every keyword change (devices cache the variant until it does).
    std::uint64_t keywordsVersion() const { return keywordsVersion_; }
    int renderQueue = 3000;

    // For devices: the shader variant (and pass) this material last drew with on one device, valid
    // while both keyword versions hold (a copy of the material starts without one).
    struct VariantCache {
        std::uint64_t device = 0, keywords = 0, globalKeywords = 0;
        int pass = 0;
        void* program = nullptr;
    };
    VariantCache& variantCache() const { return variantCache_; }

private:
    std::string shaderName_;
    std::set<std::string> declared_;
    std::set<std::string> keywords_;
    PropertySheet values_;
    mutable std::shared_ptr<Shader> shader_;
    std::uint64_t keywordsVersion_ = 0;
    mutable VariantCache variantCache_;
};

// Per-draw property values, laid over the material's for one renderer or one recorded draw. The
// setters by name intern the name (a lookup, no allocation once known) and set by id; code that
// sets the same properties every frame keeps the ids (PropertyToID) and uses the ById forms.
class MaterialPropertyBlock {
public:
    void SetFloat(std::string_view name, float v) { SetFloatById(PropertyToID(name), v); }
    void SetFloatById(int id, float v) { values_.Set(id, v); }
    void SetVector(std::string_view name, const glm::vec4& v) { SetVectorById(PropertyToID(name), v); }
    void SetVectorById(int id, const glm::vec4& v) { values_.Set(id, v); }
    void SetColor(std::string_view name, const Color& c) { SetColorById(PropertyToID(name), c); }
    void SetColorById(int id, const Color& c) { values_.Set(id, glm::vec4(c.r, c.g, c.b, c.a)); }
    void SetMatrix(std::string_view name, const glm::mat4& m) { SetMatrixById(PropertyToID(name), m); }
    void SetMatrixById(int id, const glm::mat4& m) { values_.Set(id, m); }
    void SetTexture(std::string_view name, std::shared_ptr<Texture> t) { SetTextureById(PropertyToID(name), std::move(t)); }
    void SetTextureById(int id, std::shared_ptr<Texture> t) { values_.Set(id, std::move(t)); }
    void SetBuffer(std::string_view name, std::shared_ptr<GraphicsBuffer> b) { SetBufferById(PropertyToID(name), std::move(b)); }
    void SetBufferById(int id, std::shared_ptr<GraphicsBuffer> b) { values_.Set(id, std::move(b)); }
    float GetFloat(std::string_view name) const { return GetFloatById(PropertyToID(name)); }
    float GetFloatById(int id) const;
    glm::vec4 GetVector(std::string_view name) const { return GetVectorById(PropertyToID(name)); }
    glm::vec4 GetVectorById(int id) const;
    Color GetColor(std::string_view name) const { return GetColorById(PropertyToID(name)); }
    Color GetColorById(int id) const;
    bool HasProperty(std::string_view name) const { return values_.Has(PropertyToID(name)); }
    bool isEmpty() const { return values_.empty(); }
    void Clear() { values_.Clear(); }  // keeps its storage: a set refilled every frame allocates once
    const PropertySheet& properties() const { return values_; }

private:
    PropertySheet values_;
};

}  // namespace kz9::engine
