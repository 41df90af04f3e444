/*
 * Merges meshes that share a material into one mesh per material and silences the source
 * renderers. The three Combine overloads differ in where they collect and in the target space;
 * each runs Gather to fill a map from material to renderers, then Build to bake the vertices and
 * create the new objects. The forceRenderingOff flag links runs: Build sets it and Gather skips
 * renderers that carry it, so combining again does not bake the same source twice.
 */
#include "engine/graphics/StaticBatching.h"

#include <algorithm>
#include <map>
#include <string>

#include <glm/mat3x3.hpp>
#include <glm/matrix.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/graphics/Mesh.h"
#include "engine/graphics/Renderer.h"

namespace kz9::engine {

namespace {
using Groups = std::map<std::shared_ptr<Material>, std::vector<std::shared_ptr<MeshRenderer>>>;

// Adds to the groups rather than replacing them, so several calls can collect into one map.
void Gather(const GameObject& from, Groups& groups) {
    for (auto& r : from.GetComponentsInChildren<MeshRenderer>()) {
        auto mesh = r->drawnMesh();
        if (!mesh || mesh->subMeshCount() != 1 || !r->sharedMaterial() || r->forceRenderingOff) continue;
        auto& list = groups[r->sharedMaterial()];
        // A list may name both a parent and its child, which reaches the same renderer twice;
        // without this test its geometry would be baked in twice.
        if (std::find(list.begin(), list.end(), r) == list.end()) list.push_back(r);
    }
}

// One combined object per material of at least two renderers; with a batch root, the meshes are in
// its space and the combined objects its children.
std::vector<std::shared_ptr<GameObject>> Build(Groups& groups, const std::string& rootName, GameObject* batchRoot);
}  // namespace

std::vector<std::shared_ptr<GameObject>> StaticBatching::Combine(GameObject& root) {
    Groups groups;
    Gather(root, groups);
    return Build(groups, root.name(), nullptr);
}

std::vector<std::shared_ptr<GameObject>> StaticBatching::Combine(const std::vector<std::shared_ptr<GameObject>>& objects) {
    Groups groups;
    for (auto& g : objects)
        if (!IsNil(g)) Gather(*g, groups);
    return Build(groups, "none", nullptr);
}

std::vector<std::shared_ptr<GameObject>> StaticBatching::Combine(const std::vector<std::shared_ptr<GameObject>>& gos,
                                                                 GameObject& batchRoot) {
    Groups groups;
    for (auto& g : gos)
        if (!IsNil(g)) Gather(*g, groups);
    return Build(groups, batchRoot.name(), &batchRoot);
}

namespace {
std::vector<std::shared_ptr<GameObject>> Build(Groups& groups, const std::string& rootName, GameObject* batchRoot) {
    // The identity leaves vertices in world space when there is no batch root.
    const glm::mat4 toRoot = batchRoot ? batchRoot->transform().worldToLocalMatrix() : glm::mat4(1);
    std::vector<std::shared_ptr<GameObject>> made;
    for (auto& [material, renderers] : groups) {
        // A lone renderer gains nothing from merging and keeps drawing itself.
        if (renderers.size() < 2) continue;
        std::vector<glm::vec3> pos, nor;
        std::vector<glm::vec2> uv;
        std::vector<Color32> col;
        std::vector<std::uint32_t> idx;
        // An optional attribute survives only if every mesh of the group has it, because each
        // array must stay parallel to the positions. One mesh without colours drops colours for
        // the whole batch. This has to be settled before any vertex is copied.
        bool withNormals = true, withUv = true, withColors = true;
        for (auto& r : renderers) {
            auto m = r->drawnMesh();
            withNormals &= !m->normals().empty();
            withUv &= !m->uv().empty();
            withColors &= !m->colors32().empty();
        }
        for (auto& r : renderers) {
            auto m = r->drawnMesh();
            const glm::mat4 world = toRoot * r->transform().localToWorldMatrix();
            // The inverse transpose keeps normals perpendicular to their surface under non-uniform
            // scale; they are normalised again below because it also changes their length.
            const glm::mat3 normalMatrix = glm::transpose(glm::inverse(glm::mat3(world)));
            // Taken before this mesh's vertices are added, so it is the position of its first
            // vertex in the merged array.
            const auto base = static_cast<std::uint32_t>(pos.size());
            for (int i = 0; i < m->vertexCount(); ++i) {
                pos.push_back(glm::vec3(world * glm::vec4(m->vertices()[i], 1)));
                if (withNormals) nor.push_back(glm::normalize(normalMatrix * m->normals()[i]));
                if (withUv) uv.push_back(m->uv()[i]);
                if (withColors) col.push_back(m->colors32()[i]);
            }
            SubMesh s = m->GetSubMesh(0);
            // Indices are shifted to the merged array: with 24 vertices already there and a
            // sub-mesh base vertex of 0, index 5 becomes 29.
            for (int i = 0; i < s.indexCount; ++i) idx.push_back(base + s.baseVertex + m->indices()[s.indexStart + i]);
            r->forceRenderingOff = true;
        }
        auto mesh = std::make_shared<Mesh>();
        mesh->set_name("Combined Mesh (root: " + rootName + ")");
        mesh->SetVertices(std::move(pos));
        if (withNormals) mesh->SetNormals(std::move(nor));
        if (withUv) mesh->SetUVs(0, std::move(uv));
        if (withColors) mesh->SetColors(std::move(col));
        mesh->SetTriangles(idx, 0);
        auto go = GameObject::Create(mesh->name());
        // The vertices are already in the root's space, so the child must add no offset of its
        // own.
        if (batchRoot) go->transform().SetParent(&batchRoot->transform(), false);
        // The batch has a single layer, taken from the first renderer gathered; layers of the
        // others are not looked at.
        go->set_layer(renderers.front()->gameObject().layer());
        go->AddComponent<MeshFilter>()->sharedMesh = mesh;
        go->AddComponent<MeshRenderer>()->set_sharedMaterial(material);
        made.push_back(go);
    }
    return made;
}
}  // namespace

}  // namespace kz9::engine
