#pragma once
// Scenes with a mirror: a floor facing up (the mirror's object, its up axis the plane's normal) and
// objects to reflect.
#include <memory>
#include <string>

#include "engine/graphics/GraphicsFixture.h"
#include "render/mirror/MirrorReflection.h"

namespace kz9::test {

class MirrorFixture : public GraphicsFixture {
protected:
    // A square of `size` in the xz plane, facing +y.
    static std::shared_ptr<engine::Mesh> Floor(float size = 4.f) {
        auto m = std::make_shared<engine::Mesh>();
        m->set_name("Floor");
        const float h = size * 0.5f;
        m->SetVertices({{-h, 0, -h}, {h, 0, -h}, {h, 0, h}, {-h, 0, h}});
        m->SetNormals({{0, 1, 0}, {0, 1, 0}, {0, 1, 0}, {0, 1, 0}});
        m->SetUVs(0, {{0, 0}, {1, 0}, {1, 1}, {0, 1}});
        m->SetTriangles({0, 3, 2, 0, 2, 1}, 0);
        return m;
    }

    std::shared_ptr<MirrorReflection> MakeMirror(glm::vec3 position = {0, 0, 0}, float size = 4.f) {
        auto water = std::make_shared<engine::Material>("KZ9/Scene/Water");
        water->set_name("Water");
        auto go = MakeObject("Water", Floor(size), water, position);
        return go->AddComponent<MirrorReflection>();
    }

    // A perspective camera at `position` looking at `target`.
    std::shared_ptr<engine::Camera> LookingCamera(glm::vec3 position, glm::vec3 target, const std::string& name = "Camera") {
        auto cam = MakeCamera(position, false, 1.f, name);
        cam->transform().LookAt(target);
        return cam;
    }
};

}  // namespace kz9::test
