#pragma once
// Scene authoring: ordinary scene objects grouped by tile (BatchTile) and, inside a tile, by what
// draws alike (BatchDC); when play starts each group becomes one static batch. Outside play it only
// counts the tiles of its area for the authoring guides.
#include <memory>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/core/Component.h"

namespace kz9::engine {
class GameObject;
}

namespace kz9 {

struct BatchDC {
    std::vector<std::shared_ptr<engine::GameObject>> gos;
};
struct BatchTile {
    glm::vec3 pos{0};
    std::vector<BatchDC> dcs;
};

class Batch : public engine::Component {
public:
    std::vector<BatchTile> Tiles;
    float SizeX = 300;
    float SizeZ = 300;
    float _sizeY = 20;
    bool DrawSizeGizmos = false;
    float TileSizeX = 20;
    float TileSizeZ = 20;
    bool DrawPatch = false;
    int _numX = 0;
    int _numZ = 0;
    int AllTile = 0;

    std::string TypeName() const override { return "Batch"; }
    void Start() override { Init(); }
    // Static batches while playing (`playing` false: the authoring environment's tile counts).
    void Init() { Init(true); }
    void Init(bool playing);
    // Tiles along one axis: floor(size / tileSize), one more for a remainder. Throws
    // std::invalid_argument for a tile size that is not above 0 (it would give no finite count).
    static int GetNum(float size, float tileSize);
    // The combined objects Init made.
    const std::vector<std::shared_ptr<engine::GameObject>>& batches() const { return batches_; }

private:
    std::vector<std::shared_ptr<engine::GameObject>> batches_;
};

}  // namespace kz9
