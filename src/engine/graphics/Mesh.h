#pragma once
// A mesh: vertex streams (positions, normals, tangents, colours, two texture coordinate sets),
// triangle indices split into sub-meshes, and bounds. Edit the streams, then the next draw copies
// the mesh to the GPU again.
#include <cstdint>
#include <string>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/core/Object.h"
#include "engine/graphics/Bounds.h"
#include "engine/core/Color.h"
#include "engine/graphics/GpuResource.h"

namespace kz9::engine {

struct SubMesh {
    int indexStart = 0;
    int indexCount = 0;
    int baseVertex = 0;
};

class Mesh : public Object, public GpuResource {
public:
    Mesh() : GpuResource(GpuKind::Mesh) { set_name("Mesh"); }
    std::string TypeName() const override { return "Mesh"; }

    const std::vector<glm::vec3>& vertices() const { return positions_; }
    const std::vector<glm::vec3>& normals() const { return normals_; }
    const std::vector<glm::vec4>& tangents() const { return tangents_; }
    const std::vector<Color32>& colors32() const { return colors_; }
    const std::vector<glm::vec2>& uv() const { return uv0_; }
    const std::vector<glm::vec2>& uv2() const { return uv1_; }
    const std::vector<std::uint32_t>& indices() const { return indices_; }
    int vertexCount() const { return static_cast<int>(positions_.size()); }

    // Setting the positions recalculates the bounds; other streams must be empty or match in length.
    void SetVertices(std::vector<glm::vec3> v);
    void SetNormals(std::vector<glm::vec3> v) { normals_ = std::move(v); Touch(); }
    void SetTangents(std::vector<glm::vec4> v) { tangents_ = std::move(v); Touch(); }
    void SetColors(std::vector<Color32> v) { colors_ = std::move(v); Touch(); }
    void SetUVs(int channel, std::vector<glm::vec2> v);
    // Replaces the indices of one sub-mesh (sub-meshes are kept in order in one index list);
    // indices outside the vertices are rejected with false.
    bool SetTriangles(const std::vector<std::uint32_t>& triangles, int subMesh, int baseVertex = 0);
    int subMeshCount() const { return static_cast<int>(subMeshes_.size()); }
    void set_subMeshCount(int n);
    SubMesh GetSubMesh(int i) const { return i >= 0 && i < subMeshCount() ? subMeshes_[i] : SubMesh{}; }

    Bounds bounds() const { return bounds_; }
    void set_bounds(const Bounds& b) { bounds_ = b; }
    void RecalculateBounds();
    // Area-weighted face normals summed at each vertex.
    void RecalculateNormals();
    void Clear();
    // Streams and sub-meshes valid (every stream empty or of the vertex count).
    bool valid() const;

    // A unit cube centred at the origin (24 vertices, face normals), and a quad in the xy plane facing
    // -z (towards a camera that looks along +z). Front faces wind clockwise seen from outside.
    static std::shared_ptr<Mesh> Cube();
    static std::shared_ptr<Mesh> Quad(float size = 1.f);

private:
    std::vector<glm::vec3> positions_, normals_;
    std::vector<glm::vec4> tangents_;
    std::vector<Color32> colors_;
    std::vector<glm::vec2> uv0_, uv1_;
    std::vector<std::uint32_t> indices_;
    std::vector<SubMesh> subMeshes_;
    Bounds bounds_;
};

}  // namespace kz9::engine
