#pragma once
// One field map's block grid: the code of every cell, painted with a square brush and shown as
// coloured quads over the scene. The quads are cut into chunk meshes of at most 10,000 cells, each a
// child object with a mesh renderer (the grid object's palette materials) and a mesh collider.
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/core/Component.h"

namespace kz9::engine { class GameObject; }

namespace kz9 {

class Block : public engine::Component {
public:
    static constexpr int kCellsPerChunk = 10000;
    static constexpr float kQuadHeight = 0.1f;

    // Cells per world unit and its inverse, the cell edge; shared by every grid.
    static inline float _scale = 2.f;
    static inline float SCALE = 0.5f;

    int _width = 30, _height = 30;
    float PixelWidth = 0, PixelHeight = 0;
    int blockHeight = 0;  // rows per chunk
    int _brushSize = 1;
    float _alpha = 1;
    // Shared with the caller: the list given to CreateBlocksRender is the one painted.
    std::shared_ptr<std::vector<std::int32_t>> _blockCodeList;
    std::vector<std::shared_ptr<engine::GameObject>> _goBlockList;
    int numBlocks = 4;

    std::string TypeName() const override { return "Block"; }
    bool IsBehaviour() const override { return false; }

    static glm::vec3 GetVector3Pos(float x, float z);
    // Cell index of a world coordinate (halves round to even).
    static int ChangeWorldValue2LogicValue(float axisValue);
    // Corners (x0,z0), (x1,z0), (x1,z1), (x0,z1) of cell (x, z).
    static std::array<glm::vec3, 4> GetVector3Positions(float x, float z, float height);
    // Resets the class-wide scale (tests, the command).
    static void ResetScale();

    const std::shared_ptr<std::vector<std::int32_t>>& BlockCodeList() const { return _blockCodeList; }

    // A new cell size for every grid; this grid becomes round(60 × size) cells square. A size of 0
    // or below is refused (false, logged): it would make an infinite scale.
    bool ChangeScaleInfo(float newScale);
    // Takes the code list and rebuilds the chunk objects under this grid's object.
    void CreateBlocksRender(std::shared_ptr<std::vector<std::int32_t>> blockCodeList);
    // Appends the quads of chunk `blockIdx` (chunks of `height` rows of `width` cells).
    void SetBlocksRenderData(int width, int height, std::vector<glm::vec2>& uvList, std::vector<glm::vec3>& verticeList,
                             std::vector<int>& triangleList, int blockIdx) const;
    // Paints the brush square whose first cell holds the point (xBegin, yBegin) of the grid's plane.
    // Cells outside the grid or past the code list are skipped.
    void SetBlocks(float xBegin, float yBegin, std::int32_t blockType);
    // Hands every chunk mesh its texture coordinates again.
    void RePain();
};

}  // namespace kz9
