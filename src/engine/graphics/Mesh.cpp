/*
 * Stores a mesh as parallel vertex streams plus one index list cut into sub-meshes, and derives
 * bounds, normals and two ready shapes. Set the positions first, since SetTriangles checks its
 * indices against them. Edits to streams and indices end in Touch, so that the GPU copy is
 * renewed. Streams may differ in length while being edited; valid() tells whether they agree.
 */
#include "engine/graphics/Mesh.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

namespace kz9::engine {

void Mesh::SetVertices(std::vector<glm::vec3> v) {
    positions_ = std::move(v);
    RecalculateBounds();
    Touch();
}

void Mesh::SetUVs(int channel, std::vector<glm::vec2> v) {
    (channel == 0 ? uv0_ : uv1_) = std::move(v);
    Touch();
}

// Sub-meshes lie in order in the index list, so it is cut at the furthest end among those kept:
// going from sub-meshes of 6 and 3 indices to one keeps the first 6. Added sub-meshes are empty.
void Mesh::set_subMeshCount(int n) {
    if (n < 0) n = 0;
    subMeshes_.resize(static_cast<std::size_t>(n));
    int end = 0;
    for (auto& s : subMeshes_) end = std::max(end, s.indexStart + s.indexCount);
    indices_.resize(static_cast<std::size_t>(end));
    Touch();
}

bool Mesh::SetTriangles(const std::vector<std::uint32_t>& tris, int subMesh, int baseVertex) {
    // Checked before anything changes, so a rejected call leaves the mesh as it was. baseVertex is
    // added to each index: with 4 vertices and a base of 2, index 1 passes and 2 fails.
    if (subMesh < 0 || tris.size() % 3 != 0 || baseVertex < 0) return false;
    for (auto i : tris)
        if (static_cast<std::size_t>(i) + baseVertex >= positions_.size()) return false;
    if (subMesh >= subMeshCount()) subMeshes_.resize(static_cast<std::size_t>(subMesh) + 1);
    // Rebuild the one index list with this sub-mesh replaced.
    std::vector<std::uint32_t> out;
    std::vector<SubMesh> subs = subMeshes_;
    for (int i = 0; i < subMeshCount(); ++i) {
        SubMesh s = subMeshes_[i];
        // Later sub-meshes shift when an earlier one changes length: replacing 6 indices with 3
        // moves the next start from 6 to 3.
        subs[i].indexStart = static_cast<int>(out.size());
        if (i == subMesh) {
            out.insert(out.end(), tris.begin(), tris.end());
            subs[i].indexCount = static_cast<int>(tris.size());
            subs[i].baseVertex = baseVertex;
        } else {
            out.insert(out.end(), indices_.begin() + s.indexStart, indices_.begin() + s.indexStart + s.indexCount);
        }
    }
    indices_ = std::move(out);
    subMeshes_ = std::move(subs);
    Touch();
    return true;
}

void Mesh::RecalculateBounds() {
    if (positions_.empty()) { bounds_ = {}; return; }
    // Starts as a point at the first vertex, so the box takes in the origin only if the vertices
    // reach it.
    bounds_ = {positions_[0], glm::vec3(0)};
    for (const auto& p : positions_) bounds_.Encapsulate(p);
}

void Mesh::RecalculateNormals() {
    std::vector<glm::vec3> n(positions_.size(), glm::vec3(0));
    for (const auto& s : subMeshes_)
        for (int i = s.indexStart; i + 2 < s.indexStart + s.indexCount; i += 3) {
            std::size_t a = indices_[i] + s.baseVertex, b = indices_[i + 1] + s.baseVertex, c = indices_[i + 2] + s.baseVertex;
            // Left unnormalised: its length is twice the triangle's area, so larger faces weigh
            // more at shared vertices.
            glm::vec3 face = glm::cross(positions_[b] - positions_[a], positions_[c] - positions_[a]);
            n[a] += face; n[b] += face; n[c] += face;
        }
    for (auto& v : n) {
        float len = glm::length(v);
        // Vertices with no triangle, or whose faces cancel out, point straight up instead of
        // dividing by zero.
        v = len > 0 ? v / len : glm::vec3(0, 1, 0);
    }
    normals_ = std::move(n);
    Touch();
}

void Mesh::Clear() {
    positions_.clear(); normals_.clear(); tangents_.clear(); colors_.clear(); uv0_.clear(); uv1_.clear();
    indices_.clear(); subMeshes_.clear(); bounds_ = {};
    Touch();
}

bool Mesh::valid() const {
    const std::size_t n = positions_.size();
    auto ok = [n](const auto& s) { return s.empty() || s.size() == n; };
    // Only stream lengths are compared; the indices aren't looked at.
    return ok(normals_) && ok(tangents_) && ok(colors_) && ok(uv0_) && ok(uv1_);
}

std::shared_ptr<Mesh> Mesh::Cube() {
    auto m = std::make_shared<Mesh>();
    m->set_name("Cube");
    std::vector<glm::vec3> pos, nor;
    std::vector<glm::vec2> uv;
    std::vector<std::uint32_t> idx;
    const glm::vec3 axes[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (const auto& n : axes) {
        // u must not be parallel to n, or the cross product below would be zero, so the two y
        // faces use x.
        glm::vec3 u = std::abs(n.y) > 0.5f ? glm::vec3(1, 0, 0) : glm::vec3(0, 1, 0);
        glm::vec3 v = glm::cross(n, u);
        auto base = static_cast<std::uint32_t>(pos.size());
        const glm::vec2 corners[4] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        for (const auto& c : corners) {
            pos.push_back(n * 0.5f + u * (c.x * 0.5f) + v * (c.y * 0.5f));
            nor.push_back(n);
            uv.push_back((c + 1.f) * 0.5f);
        }
        // Clockwise seen from outside: front faces of the engine's left-handed world.
        idx.insert(idx.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    }
    m->SetVertices(pos);
    m->SetNormals(nor);
    m->SetUVs(0, uv);
    m->SetTriangles(idx, 0);
    return m;
}

std::shared_ptr<Mesh> Mesh::Quad(float size) {
    auto m = std::make_shared<Mesh>();
    m->set_name("Quad");
    float h = size * 0.5f;
    m->SetVertices({{-h, -h, 0}, {h, -h, 0}, {h, h, 0}, {-h, h, 0}});
    m->SetNormals({{0, 0, -1}, {0, 0, -1}, {0, 0, -1}, {0, 0, -1}});
    m->SetUVs(0, {{0, 0}, {1, 0}, {1, 1}, {0, 1}});
    // This order makes both triangles' cross products point to -z, matching the normals.
    m->SetTriangles({0, 3, 2, 0, 2, 1}, 0);
    return m;
}

}  // namespace kz9::engine
