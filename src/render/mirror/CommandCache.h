#pragma once
// One draw of the mirror's draw list: one sub-mesh of one reflected renderer, as it was when the
// list was cached.
#include <memory>

#include <glm/vec4.hpp>

#include "engine/lua/MathTypes.h"

namespace kz9::engine {
class Material;
class Renderer;
class Shader;
}  // namespace kz9::engine

namespace kz9 {

struct CommandCache {
    glm::vec4 lightmapScaleOffset{1, 1, 0, 0};
    std::shared_ptr<engine::Renderer> renderer;
    std::shared_ptr<engine::Material> mat;
    int subMeshIdx = 0;
    int shaderPass = 0;
    std::shared_ptr<engine::Shader> shader;
    engine::Bounds bounds;
};

}  // namespace kz9
