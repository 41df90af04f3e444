/*
 * Shows a list of cell codes as coloured quads and repaints cells by rewriting their texture
 * coordinates in place. CreateBlocksRender comes first: it takes the list, works out the rows per
 * chunk and builds the chunk objects that SetBlocks later edits. SetBlocks finds a cell's vertices
 * by arithmetic, so it depends on SetBlocksRenderData emitting four vertices per cell, row by row,
 * without gaps. The static scale pair is shared by all grids, and changing it leaves existing
 * meshes as they are until they are rebuilt.
 */
#include "authoring/Block.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "authoring/BlockType.h"
#include "engine/console/Console.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/graphics/Mesh.h"
#include "engine/graphics/Renderer.h"
#include "engine/physics/Collider.h"

namespace kz9 {
namespace {

// Equal within float noise, relative to the larger magnitude.
bool Approximately(float a, float b) {
    // The fixed floor, about 9.5e-7, decides for magnitudes below roughly 0.95; without it, values
    // close to 0 would hardly ever count as equal.
    return std::fabs(b - a) < std::max(1e-6f * std::max(std::fabs(a), std::fabs(b)), FLT_EPSILON * 8);
}

// Nearest integer, halves to even (the default rounding mode).
int RoundEven(double v) { return static_cast<int>(std::nearbyint(v)); }

std::shared_ptr<engine::Mesh> ChunkMesh(const engine::GameObject& go) {
    auto filter = go.GetComponent<engine::MeshFilter>();
    return filter ? filter->sharedMesh : nullptr;
}

}  // namespace

// A cell index maps to the cell's centre: with SCALE 0.5, cell 3 lies at 1.5 and covers 1.25 to
// 1.75.
glm::vec3 Block::GetVector3Pos(float x, float z) { return {SCALE * x, 0.f, SCALE * z}; }

// The inverse of GetVector3Pos along one axis. With _scale 2, both 0.75 (1.5) and 1.25 (2.5) give
// cell 2, because halves go to the even number.
int Block::ChangeWorldValue2LogicValue(float axisValue) {
    return RoundEven(static_cast<double>(_scale) * axisValue);
}

// The corners run around the square, unlike the mesh vertices of SetBlocksRenderData, which go row
// by row.
std::array<glm::vec3, 4> Block::GetVector3Positions(float x, float z, float height) {
    float x0 = SCALE * x - SCALE / 2, z0 = SCALE * z - SCALE / 2;
    float x1 = x0 + SCALE, z1 = z0 + SCALE;
    return {glm::vec3(x0, height, z0), glm::vec3(x1, height, z0), glm::vec3(x1, height, z1), glm::vec3(x0, height, z1)};
}

// Both values must change together, since each is the inverse of the other. The width and height
// of existing grids are not touched.
void Block::ResetScale() {
    _scale = 2.f;
    SCALE = 0.5f;
}

bool Block::ChangeScaleInfo(float newScale) {
    // Written as a negated comparison so that NaN, for which every comparison is false, is refused
    // as well.
    if (!(newScale > 0) || !std::isfinite(newScale)) {
        engine::Console::Error("Block.ChangeScaleInfo: the cell size must be above 0, not " + std::to_string(newScale));
        return false;
    }
    // An unchanged size counts as success but leaves _width and _height alone, even where they
    // differ from what the size would give.
    if (Approximately(newScale, SCALE)) return true;
    SCALE = newScale;
    _scale = 1 / newScale;
    // Size 0.25 gives 15 cells and size 1 gives 60. A tiny size such as 0.005 rounds to 0 cells,
    // and CreateBlocksRender then builds no chunks.
    _width = _height = RoundEven(static_cast<double>(SCALE) * 30 * 2);
    return true;
}

void Block::CreateBlocksRender(std::shared_ptr<std::vector<std::int32_t>> blockCodeList) {
    _blockCodeList = std::move(blockCodeList);
    if (!_blockCodeList) _blockCodeList = std::make_shared<std::vector<std::int32_t>>();
    // A row wider than a chunk still gets a chunk of its own: a height of 0 would divide by zero.
    blockHeight = _width > 0 ? std::max(1, kCellsPerChunk / _width) : 0;
    // Division rounded up, so a last partial chunk is counted: a 300 × 300 grid has 33 rows per
    // chunk and (300 + 32) / 33 = 10 chunks, the tenth with 3 rows.
    numBlocks = blockHeight > 0 && _height > 0 ? (_height + blockHeight - 1) / blockHeight : 0;

    _goBlockList.clear();
    auto& self = transform();
    // All children go, not just earlier chunks, so nothing else should be parented here. The loop
    // ends only because DestroyImmediate takes the child off the transform at once.
    while (self.childCount() > 0) {
        auto child = self.GetChild(self.childCount() - 1).gameObjectPtr();
        engine::DestroyImmediate(child);
    }
    PixelWidth = SCALE * static_cast<float>(_width);
    PixelHeight = SCALE * static_cast<float>(_height);

    auto own = gameObject().GetComponent<engine::Renderer>();
    for (int k = 0; k < numBlocks; ++k) {
        std::vector<glm::vec2> uvs;
        std::vector<glm::vec3> vertices;
        std::vector<int> triangles;
        // The full chunk height is passed even for the last chunk; the end of the code list cuts
        // it short.
        SetBlocksRenderData(_width, blockHeight, uvs, vertices, triangles, k);

        auto go = engine::GameObject::Create("block_" + std::to_string(k));
        auto mesh = std::make_shared<engine::Mesh>();
        mesh->set_name("blocks");
        mesh->SetVertices(vertices);
        mesh->SetTriangles(std::vector<std::uint32_t>(triangles.begin(), triangles.end()), 0);
        mesh->SetUVs(0, std::move(uvs));
        mesh->RecalculateNormals();
        auto renderer = go->AddComponent<engine::MeshRenderer>();
        if (own) renderer->sharedMaterials = own->sharedMaterials;
        go->AddComponent<engine::MeshFilter>()->sharedMesh = mesh;
        // Last use of both vectors, hence the moves; the mesh above had to be filled before this.
        go->AddComponent<engine::MeshCollider>()->SetMesh(std::move(vertices), std::move(triangles));
        go->transform().SetParent(&self);
        go->set_layer(2);
        glm::vec3 local = self.localPosition();
        // Vertices inside a chunk count rows from 0, so the chunk object carries the offset: with
        // 33 rows of 0.5, chunk 2 starts at z = 33.
        go->transform().set_localPosition({local.x, local.y, SCALE * static_cast<float>(blockHeight) * static_cast<float>(k)});
        _goBlockList.push_back(go);
    }
}

// Vertex numbers in the triangles start at 0, so the three vectors should be empty on entry
// although the code appends to them.
void Block::SetBlocksRenderData(int width, int height, std::vector<glm::vec2>& uvList,
                                std::vector<glm::vec3>& verticeList, std::vector<int>& triangleList,
                                int blockIdx) const {
    const std::size_t count = _blockCodeList ? _blockCodeList->size() : 0;
    if (width <= 0 || height <= 0 || blockIdx < 0) return;
    // Computed in 64 bits, as chunk × rows × width could pass the int range.
    const long long first = static_cast<long long>(blockIdx) * height * width;
    int emitted = 0;
    for (int r = 0; r < height; ++r) {
        for (int c = 0; c < width; ++c) {
            long long i = first + static_cast<long long>(r) * width + c;
            // Cells come in list order, so the first index past the end means that no later cell
            // has a code either.
            if (i >= static_cast<long long>(count)) return;
            int a = 4 * emitted++;
            glm::vec3 A(SCALE * c - SCALE / 2, kQuadHeight, SCALE * r - SCALE / 2);
            verticeList.push_back(A);
            verticeList.push_back(A + glm::vec3(SCALE, 0, 0));
            verticeList.push_back(A + glm::vec3(0, 0, SCALE));
            verticeList.push_back(A + glm::vec3(SCALE, 0, SCALE));
            // With A, B, C, D as vertices a to a + 3, the triangles are A-C-B and B-C-D. Both wind
            // the same way, and the cross product of their edges points up along y.
            triangleList.insert(triangleList.end(), {a, a + 2, a + 1, a + 1, a + 2, a + 3});
            std::int32_t code = (*_blockCodeList)[static_cast<std::size_t>(i)];
            auto uv = BlockUVs(code);
            if (!uv) {
                LogAbnormalBlock(code);
                // A mesh needs a coordinate per vertex: an unknown code shows as white.
                uv = BlockUVs(0);
            }
            uvList.insert(uvList.end(), uv->begin(), uv->end());
        }
    }
}

// Updates the code list and the visible chunks together. Texture coordinates are edited in copies
// first, so a brush covering many cells writes a mesh back once rather than once per cell.
void Block::SetBlocks(float xBegin, float yBegin, std::int32_t blockType) {
    if (blockHeight <= 0 || _width <= 0 || !_blockCodeList) return;
    std::vector<std::vector<glm::vec2>> uvs;
    std::vector<std::shared_ptr<engine::Mesh>> meshes;
    for (auto& go : _goBlockList) {
        // A destroyed chunk or one without a mesh keeps its slot as null, so that index k still
        // means chunk k.
        auto mesh = engine::IsNil(go) ? nullptr : ChunkMesh(*go);
        meshes.push_back(mesh);
        uvs.push_back(mesh ? mesh->uv() : std::vector<glm::vec2>{});
    }
    std::vector<bool> changed(meshes.size(), false);

    const int c0 = RoundEven((static_cast<double>(SCALE) / 2 + xBegin) / SCALE);
    const int r0 = RoundEven((static_cast<double>(SCALE) / 2 + yBegin) / SCALE);
    const auto newUV = BlockUVs(blockType);
    // 64-bit counters keep the first cell plus the brush size from overflowing int.
    for (long long r = r0; r < static_cast<long long>(r0) + _brushSize; ++r) {
        for (long long c = c0; c < static_cast<long long>(c0) + _brushSize; ++c) {
            // The column test matters most: a column past the right edge would otherwise land in
            // the next row's cells.
            if (r < 0 || c < 0 || c >= _width) continue;
            // With 33 rows per chunk, row 70 is row 4 of chunk 2.
            long long k = r / blockHeight, rr = r % blockHeight;
            if (k >= static_cast<long long>(meshes.size()) || !meshes[k]) continue;
            // Four coordinates per cell: column 5 of chunk row 4 in a grid 300 wide starts at 4 ×
            // (5 + 1200) = 4820.
            long long b = 4 * (c + rr * _width);
            if (b + 3 >= static_cast<long long>(uvs[k].size())) continue;
            // The code list is not chunked, so it takes the grid row r, not rr: column 5 of row 70
            // is entry 21005.
            long long code = c + r * _width;
            if (code >= static_cast<long long>(_blockCodeList->size())) continue;
            // An unknown code is still stored in the list; the cell keeps its old colour until a
            // rebuild, which shows it as white.
            if (newUV) std::copy(newUV->begin(), newUV->end(), uvs[k].begin() + b);
            else LogAbnormalBlock(blockType);
            (*_blockCodeList)[static_cast<std::size_t>(code)] = blockType;
            changed[k] = true;
        }
    }
    // Moving out of uvs is fine here because nothing reads the copies afterwards.
    for (std::size_t k = 0; k < meshes.size(); ++k)
        if (changed[k]) meshes[k]->SetUVs(0, std::move(uvs[k]));
}

// Works from the meshes' own coordinates and does not read the code list, so codes changed
// directly in the list do not show up.
void Block::RePain() {
    for (int i = 0; i < transform().childCount(); ++i) {
        auto mesh = ChunkMesh(transform().GetChild(i).gameObject());
        if (mesh) mesh->SetUVs(0, std::vector<glm::vec2>(mesh->uv()));
    }
}

}  // namespace kz9
