#pragma once
// Renderers: what a camera draws for an object. A mesh renderer draws the mesh of the object's mesh
// filter with its materials (one per sub-mesh; the last repeats), a per-draw property set laid over
// them, and a lightmap index. Cameras cull renderers by their object's layer and world bounds.
#include <memory>
#include <optional>
#include <vector>

#include <glm/vec4.hpp>

#include "engine/core/Component.h"
#include "engine/core/FieldTable.h"
#include "engine/graphics/Bounds.h"
#include "engine/graphics/Material.h"

namespace kz9::engine {

class Mesh;

class Renderer : public Component {
public:
    Renderer();
    ~Renderer() override;
    std::string TypeName() const override { return "Renderer"; }
    bool IsBehaviour() const override { return false; }
    void OnEnable() override;
    void OnDisable() override;

    std::vector<std::shared_ptr<Material>> sharedMaterials;
    std::shared_ptr<Material> sharedMaterial() const { return sharedMaterials.empty() ? nullptr : sharedMaterials[0]; }
    void set_sharedMaterial(std::shared_ptr<Material> m) { sharedMaterials = {std::move(m)}; }
    int lightmapIndex = -1;
    glm::vec4 lightmapScaleOffset{1, 1, 0, 0};
    bool forceRenderingOff = false;

    void SetPropertyBlock(const MaterialPropertyBlock& block) { block_ = block; }
    void ClearPropertyBlock() { block_.reset(); }
    // Copies the renderer's set into `out` (empties it when there is none).
    // Copies into `out`'s own storage, so a set read back every frame does not allocate.
    void GetPropertyBlock(MaterialPropertyBlock& out) const {
        if (block_) out = *block_;
        else out.Clear();
    }
    bool HasPropertyBlock() const { return block_.has_value(); }
    const MaterialPropertyBlock* propertyBlock() const { return block_ ? &*block_ : nullptr; }

    virtual std::shared_ptr<Mesh> drawnMesh() const { return nullptr; }
    // World-space bounds.
    virtual Bounds bounds() const = 0;
    // Drawn by some camera in the last rendered frame.
    bool isVisible() const { return visible_; }
    void MarkVisible(bool v) { visible_ = v; }  // the render step

    // Enabled renderers of active objects, in enabling order.
    static std::vector<Renderer*> AllRenderers();
    // The same into `out` (emptied first), reusing its storage.
    static void CollectRenderers(std::vector<Renderer*>& out);

private:
    std::optional<MaterialPropertyBlock> block_;
    bool visible_ = false;
};

KZ9_FIELDS(Renderer, Component,
    Prop("sharedMaterial", &Renderer::sharedMaterial, &Renderer::set_sharedMaterial),
    Field("sharedMaterials", &Renderer::sharedMaterials),
    Field("lightmapIndex", &Renderer::lightmapIndex),
    Field("lightmapScaleOffset", &Renderer::lightmapScaleOffset),
    Field("forceRenderingOff", &Renderer::forceRenderingOff),
    Prop("isVisible", &Renderer::isVisible),
    Prop("bounds", &Renderer::bounds))

class MeshFilter : public Component {
public:
    std::string TypeName() const override { return "MeshFilter"; }
    bool IsBehaviour() const override { return false; }
    std::shared_ptr<Mesh> sharedMesh;
};

class MeshRenderer : public Renderer {
public:
    std::string TypeName() const override { return "MeshRenderer"; }
    std::shared_ptr<Mesh> drawnMesh() const override;
    Bounds bounds() const override;
};

KZ9_FIELDS(MeshFilter, Component, Field("sharedMesh", &MeshFilter::sharedMesh))

}  // namespace kz9::engine
