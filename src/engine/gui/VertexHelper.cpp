/*
 * Appends to, edits and replaces the vertex and index lists of one UI mesh, and converts between
 * the indexed form and a flat stream of triangle corners.
 */
#include "engine/gui/VertexHelper.h"

namespace kz9::engine {

void VertexHelper::AddVert(glm::vec3 position, Color32 color, glm::vec2 uv0) {
    // Normal, tangent and uv1 keep the defaults of UIVertex.
    UIVertex v;
    v.position = position;
    v.color = color;
    v.uv0 = {uv0, 0, 0};
    mesh_.vertices.push_back(v);
}

void VertexHelper::AddUIVertexQuad(const UIVertex (&quad)[4]) {
    // Taken before the vertices are added, so the indices point at this quad. With 8 vertices
    // present, the triangles are (8, 9, 10) and (10, 11, 8).
    int start = currentVertCount();
    for (const auto& v : quad) mesh_.vertices.push_back(v);
    AddTriangle(start, start + 1, start + 2);
    AddTriangle(start + 2, start + 3, start);
}

void VertexHelper::PopulateUIVertex(UIVertex& out, int index) const {
    if (index >= 0 && index < currentVertCount()) out = mesh_.vertices[static_cast<std::size_t>(index)];
}

void VertexHelper::SetUIVertex(const UIVertex& v, int index) {
    if (index >= 0 && index < currentVertCount()) mesh_.vertices[static_cast<std::size_t>(index)] = v;
}

void VertexHelper::GetUIVertexStream(std::vector<UIVertex>& stream) const {
    stream.clear();
    stream.reserve(mesh_.indices.size());
    for (int i : mesh_.indices)
        if (i >= 0 && i < currentVertCount()) stream.push_back(mesh_.vertices[static_cast<std::size_t>(i)]);
}

void VertexHelper::AddUIVertexTriangleStream(const std::vector<UIVertex>& stream) {
    Clear();
    // Rounds down to whole triangles: a stream of 8 entries keeps 6 and drops the last 2.
    std::size_t n = stream.size() - stream.size() % 3;
    mesh_.vertices.assign(stream.begin(), stream.begin() + static_cast<std::ptrdiff_t>(n));
    mesh_.indices.resize(n);
    // Each corner has its own vertex, so the indices simply count up and no vertex is shared.
    for (std::size_t i = 0; i < n; ++i) mesh_.indices[i] = static_cast<int>(i);
}

void VertexHelper::AddUIVertexStream(const std::vector<UIVertex>& verts, const std::vector<int>& indices) {
    mesh_.vertices = verts;
    mesh_.indices.clear();
    for (int i : indices)
        if (i >= 0 && i < static_cast<int>(verts.size())) mesh_.indices.push_back(i);
}

}  // namespace kz9::engine
