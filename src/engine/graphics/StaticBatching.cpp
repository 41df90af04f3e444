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
std::vector<std::shared_ptr<GameObject>> CombineRenderers(const std::vector<std::shared_ptr<MeshRenderer>>& all,
                                                          const std::string& label) {
    std::map<std::shared_ptr<Material>, std::vector<std::shared_ptr<MeshRenderer>>> groups;
    for (auto& r : all) {
        auto mesh = r->drawnMesh();
        if (!mesh || mesh->subMeshCount() != 1 || !r->sharedMaterial() || r->forceRenderingOff) continue;
        groups[r->sharedMaterial()].push_back(r);
    }
    std::vector<std::shared_ptr<GameObject>> made;
    for (auto& [material, renderers] : groups) {
        if (renderers.size() < 2) continue;
        std::vector<glm::vec3> pos, nor;
        std::vector<glm::vec2> uv;
        std::vector<Color32> col;
        std::vector<std::uint32_t> idx;
        bool withNormals = true, withUv = true, withColors = true;
        for (auto& r : renderers) {
            auto m = r->drawnMesh();
            withNormals &= !m->normals().empty();
            withUv &= !m->uv().empty();
            withColors &= !m->colors32().empty();
        }
        for (auto& r : renderers) {
            auto m = r->drawnMesh();
            const glm::mat4 world = r->transform().localToWorldMatrix();
            const glm::mat3 normalMatrix = glm::transpose(glm::inverse(glm::mat3(world)));
            const auto base = static_cast<std::uint32_t>(pos.size());
            for (int i = 0; i < m->vertexCount(); ++i) {
                pos.push_back(glm::vec3(world * glm::vec4(m->vertices()[i], 1)));
                if (withNormals) nor.push_back(glm::normalize(normalMatrix * m->normals()[i]));
                if (withUv) uv.push_back(m->uv()[i]);
                if (withColors) col.push_back(m->colors32()[i]);
            }
            SubMesh s = m->GetSubMesh(0);
            for (int i = 0; i < s.indexCount; ++i) idx.push_back(base + s.baseVertex + m->indices()[s.indexStart + i]);
            r->forceRenderingOff = true;
        }
        auto mesh = std::make_shared<Mesh>();
        mesh->set_name("Combined Mesh (" + label + ")");
        mesh->SetVertices(std::move(pos));
        if (withNormals) mesh->SetNormals(std::move(nor));
        if (withUv) mesh->SetUVs(0, std::move(uv));
        if (withColors) mesh->SetColors(std::move(col));
        mesh->SetTriangles(idx, 0);
        auto go = GameObject::Create(mesh->name());
        go->set_layer(renderers.front()->gameObject().layer());
        go->AddComponent<MeshFilter>()->sharedMesh = mesh;
        go->AddComponent<MeshRenderer>()->set_sharedMaterial(material);
        made.push_back(go);
    }
    return made;
}
}  // namespace

std::vector<std::shared_ptr<GameObject>> StaticBatching::Combine(GameObject& root) {
    return CombineRenderers(root.GetComponentsInChildren<MeshRenderer>(), "root: " + root.name());
}

std::vector<std::shared_ptr<GameObject>> StaticBatching::Combine(const std::vector<std::shared_ptr<GameObject>>& objects) {
    std::vector<std::shared_ptr<MeshRenderer>> renderers;
    for (auto& go : objects) {
        if (IsNil(go)) continue;
        for (auto& r : go->GetComponentsInChildren<MeshRenderer>())
            if (std::find(renderers.begin(), renderers.end(), r) == renderers.end()) renderers.push_back(r);
    }
    return CombineRenderers(renderers, "root: none");
}

}  // namespace kz9::engine
