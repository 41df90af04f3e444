#pragma once
// The vertex data of a UI mesh while it is built: vertices and triangle indices. Mesh modifiers read
// and rewrite it, either vertex by vertex or as a triangle stream (three vertices per triangle).
#include <cstdint>
#include <utility>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/core/Color.h"

namespace kz9::engine {

struct UIVertex {
    glm::vec3 position{0};
    glm::vec3 normal{0, 0, -1};
    glm::vec4 tangent{1, 0, 0, -1};
    Color32 color{255, 255, 255, 255};
    glm::vec4 uv0{0};
    glm::vec4 uv1{0};
};

struct UIMesh {
    std::vector<UIVertex> vertices;
    std::vector<int> indices;
};

class VertexHelper {
public:
    VertexHelper() = default;
    explicit VertexHelper(const UIMesh& mesh) : mesh_(mesh) {}
    explicit VertexHelper(UIMesh&& mesh) : mesh_(std::move(mesh)) {}

    void Clear() { mesh_.vertices.clear(); mesh_.indices.clear(); }
    int currentVertCount() const { return static_cast<int>(mesh_.vertices.size()); }
    int currentIndexCount() const { return static_cast<int>(mesh_.indices.size()); }

    void AddVert(const UIVertex& v) { mesh_.vertices.push_back(v); }
    void AddVert(glm::vec3 position, Color32 color, glm::vec2 uv0);
    void AddTriangle(int a, int b, int c) { mesh_.indices.insert(mesh_.indices.end(), {a, b, c}); }
    // Four vertices and the two triangles (0,1,2) and (2,3,0) of a quad.
    void AddUIVertexQuad(const UIVertex (&quad)[4]);

    // Out-of-range indices leave `out` unchanged / are ignored.
    void PopulateUIVertex(UIVertex& out, int index) const;
    void SetUIVertex(const UIVertex& v, int index);

    // The mesh as a stream of triangle corners.
    void GetUIVertexStream(std::vector<UIVertex>& stream) const;
    // Replaces the mesh by a triangle stream (each three entries one triangle).
    void AddUIVertexTriangleStream(const std::vector<UIVertex>& stream);
    // Replaces the mesh: `verts` with `indices`.
    void AddUIVertexStream(const std::vector<UIVertex>& verts, const std::vector<int>& indices);

    const UIMesh& mesh() const { return mesh_; }
    UIMesh& mesh() { return mesh_; }

private:
    UIMesh mesh_;
};

}  // namespace kz9::engine
