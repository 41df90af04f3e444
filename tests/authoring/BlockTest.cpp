// The block grid: cell size changes, chunking, the palette coordinates of each code and brush
// painting at the grid's edges.
#include <gtest/gtest.h>

#include <memory>
#include <numeric>
#include <vector>

#include "authoring/Block.h"
#include "authoring/BlockType.h"
#include "engine/graphics/Material.h"
#include "engine/graphics/Mesh.h"
#include "engine/graphics/Renderer.h"
#include "engine/physics/Collider.h"
#include "support/EngineTest.h"

namespace kz9 {
namespace {

using engine::LogChannel;

class BlockTest : public test::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        Block::ResetScale();
        go_ = engine::GameObject::Create("grid");
        palette_ = std::make_shared<engine::Material>("KZ9/Scene/Standard");
        go_->AddComponent<engine::MeshRenderer>()->sharedMaterials = {palette_};
        grid_ = go_->AddComponent<Block>();
    }
    void TearDown() override {
        Block::ResetScale();
        EngineTest::TearDown();
    }
    // A grid of width × height filled with `code` (or `count` codes when given).
    std::shared_ptr<std::vector<std::int32_t>> Build(int width, int height, std::int32_t code = 0, long count = -1) {
        grid_->_width = width;
        grid_->_height = height;
        auto list = std::make_shared<std::vector<std::int32_t>>(count < 0 ? width * height : count, code);
        grid_->CreateBlocksRender(list);
        return list;
    }
    std::shared_ptr<engine::Mesh> MeshOf(int chunk) const {
        return grid_->_goBlockList.at(chunk)->GetComponent<engine::MeshFilter>()->sharedMesh;
    }
    // The four coordinates of a cell in its chunk mesh.
    std::vector<glm::vec2> CellUVs(int column, int row) const {
        const auto& uv = MeshOf(row / grid_->blockHeight)->uv();
        std::size_t b = 4 * static_cast<std::size_t>(column + (row % grid_->blockHeight) * grid_->_width);
        return {uv.begin() + b, uv.begin() + b + 4};
    }

    std::shared_ptr<engine::GameObject> go_;
    std::shared_ptr<engine::Material> palette_;
    std::shared_ptr<Block> grid_;
};

TEST_F(BlockTest, ScaleChangesRoundHalvesToEvenAndRefuseSizesUpToZero) {
    struct Case {
        float size;
        bool accepted;
        int cells;
        float scale;
    } cases[] = {
        {0.5f, true, 30, 2.f},   // the default: nothing changes
        {1.f, true, 60, 1.f},
        {0.25f, true, 15, 4.f},
        {0.75f, true, 45, 1.f / 0.75f},
        {0.125f, true, 8, 8.f},  // 7.5 rounds to 8
        {0.375f, true, 22, 1.f / 0.375f},  // 22.5 rounds to 22
        {0.f, false, 30, 2.f},
        {-1.f, false, 30, 2.f},
        {std::numeric_limits<float>::quiet_NaN(), false, 30, 2.f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        Block::ResetScale();
        grid_->_width = grid_->_height = 30;
        engine::Console::Clear();
        EXPECT_EQ(grid_->ChangeScaleInfo(c.size), c.accepted);
        EXPECT_EQ(grid_->_width, c.cells);
        EXPECT_EQ(grid_->_height, c.cells);
        EXPECT_FLOAT_EQ(Block::_scale, c.scale);
        EXPECT_FLOAT_EQ(Block::SCALE * Block::_scale, 1.f);
        EXPECT_EQ(engine::Console::Contains(LogChannel::Error, "cell size"), !c.accepted);
    }
}

TEST_F(BlockTest, WorldToCellRoundsHalvesToEven) {
    struct Case {
        float cellSize, world;
        int cell;
    } cases[] = {{0.5f, 1.25f, 2}, {0.5f, 1.75f, 4}, {0.5f, 0.25f, 0}, {0.5f, -1.25f, -2}, {0.5f, 1.3f, 3}, {1.f, 2.5f, 2}};
    for (const auto& c : cases) {
        Block::ResetScale();
        grid_->ChangeScaleInfo(c.cellSize);
        EXPECT_EQ(Block::ChangeWorldValue2LogicValue(c.world), c.cell) << c.cellSize << " " << c.world;
    }
    Block::ResetScale();
    EXPECT_EQ(Block::GetVector3Pos(3, 4), glm::vec3(1.5f, 0, 2));
    auto corners = Block::GetVector3Positions(1, 2, 0.1f);
    EXPECT_EQ(corners[0], glm::vec3(0.25f, 0.1f, 0.75f));
    EXPECT_EQ(corners[1], glm::vec3(0.75f, 0.1f, 0.75f));
    EXPECT_EQ(corners[2], glm::vec3(0.75f, 0.1f, 1.25f));
    EXPECT_EQ(corners[3], glm::vec3(0.25f, 0.1f, 1.25f));
}

TEST_F(BlockTest, ChunksHoldAtMostTenThousandCells) {
    struct Case {
        int width, height;
        long count;  // codes given; -1 for the whole grid
        int rowsPerChunk;
        std::vector<int> cellsPerChunk;
    } cases[] = {
        {30, 30, -1, 333, {900}},
        {200, 120, -1, 50, {10000, 10000, 4000}},
        {100, 100, -1, 100, {10000}},
        {100, 101, -1, 100, {10000, 100}},
        {20000, 2, -1, 1, {20000, 20000}},  // a row wider than a chunk gets one chunk per row
        {200, 120, 10050, 50, {10000, 50, 0}},  // a code list shorter than the grid
        {0, 10, 0, 0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        Build(c.width, c.height, 0, c.count);
        EXPECT_EQ(grid_->blockHeight, c.rowsPerChunk);
        ASSERT_EQ(grid_->numBlocks, static_cast<int>(c.cellsPerChunk.size()));
        ASSERT_EQ(grid_->_goBlockList.size(), c.cellsPerChunk.size());
        EXPECT_EQ(go_->transform().childCount(), static_cast<int>(c.cellsPerChunk.size()));
        for (std::size_t k = 0; k < c.cellsPerChunk.size(); ++k) {
            auto& chunk = grid_->_goBlockList[k];
            auto mesh = MeshOf(static_cast<int>(k));
            EXPECT_EQ(chunk->name(), "block_" + std::to_string(k));
            EXPECT_EQ(mesh->name(), "blocks");
            EXPECT_EQ(mesh->vertexCount(), 4 * c.cellsPerChunk[k]);
            EXPECT_EQ(mesh->indices().size(), 6u * c.cellsPerChunk[k]);
            EXPECT_EQ(mesh->uv().size(), mesh->vertices().size());
            EXPECT_EQ(mesh->normals().size(), mesh->vertices().size());
            EXPECT_EQ(chunk->layer(), 2);
            EXPECT_EQ(chunk->transform().parent(), &go_->transform());
            EXPECT_FLOAT_EQ(chunk->transform().localPosition().z, 0.5f * c.rowsPerChunk * k);
            auto renderer = chunk->GetComponent<engine::MeshRenderer>();
            ASSERT_TRUE(renderer);
            EXPECT_EQ(renderer->sharedMaterials, std::vector<std::shared_ptr<engine::Material>>{palette_});
            auto collider = chunk->GetComponent<engine::MeshCollider>();
            ASSERT_TRUE(collider);
            EXPECT_EQ(collider->vertices().size(), mesh->vertices().size());
        }
    }
    // Rebuilding drops the chunks of the previous build.
    Build(30, 30);
    EXPECT_EQ(go_->transform().childCount(), 1);
    EXPECT_FLOAT_EQ(grid_->PixelWidth, 15.f);
    EXPECT_FLOAT_EQ(grid_->PixelHeight, 15.f);
}

TEST_F(BlockTest, CellQuadsAndTriangles) {
    Build(3, 2);
    auto mesh = MeshOf(0);
    // Cell (column 1, row 1) is the fifth cell: vertices 16 to 19, indices 24 to 29.
    const auto& v = mesh->vertices();
    EXPECT_EQ(v[16], glm::vec3(0.25f, 0.1f, 0.25f));
    EXPECT_EQ(v[17], glm::vec3(0.75f, 0.1f, 0.25f));
    EXPECT_EQ(v[18], glm::vec3(0.25f, 0.1f, 0.75f));
    EXPECT_EQ(v[19], glm::vec3(0.75f, 0.1f, 0.75f));
    std::vector<std::uint32_t> tri(mesh->indices().begin() + 24, mesh->indices().begin() + 30);
    EXPECT_EQ(tri, (std::vector<std::uint32_t>{16, 18, 17, 17, 18, 19}));
    // Normals face up.
    EXPECT_GT(mesh->normals()[16].y, 0.99f);
}

TEST_F(BlockTest, TextureCoordinatesOfEachCode) {
    using V = std::vector<glm::vec2>;
    struct Case {
        std::int32_t code;
        V uv;  // A, B, C, D
    } cases[] = {
        {0, {{0, 0.75f}, {0.25f, 0.75f}, {0, 1}, {0.25f, 1}}},
        {1, {{0.25f, 0.75f}, {0.25f, 1}, {0.5f, 0.75f}, {0.5f, 1}}},
        {2, {{0, 0.5f}, {0.25f, 0.5f}, {0, 0.75f}, {0.25f, 0.75f}}},
        {3, {{0.25f, 0.5f}, {0.25f, 0.75f}, {0.5f, 0.5f}, {0.5f, 0.75f}}},
        {4, {{0, 0.25f}, {0, 0.5f}, {0.25f, 0.25f}, {0.25f, 0.5f}}},
        {11, {{0.1f, 0.1f}, {0.25f, 0}, {0.1f, 0.1f}, {0.25f, 1}}},
        {12, {{0.2f, 0.2f}, {0.25f, 1}, {0.2f, 0.2f}, {0.25f, 1}}},
        {13, {{0.3f, 0.3f}, {0.25f, 0}, {0.3f, 0.3f}, {0.25f, 1}}},
        {19, {{0.9f, 0.9f}, {0.25f, 0}, {0.9f, 0.9f}, {0.25f, 1}}},
        {20, {{0, 0}, {0.25f, 1}, {0, 0}, {0.25f, 1}}},
    };
    auto list = std::make_shared<std::vector<std::int32_t>>();
    for (const auto& c : cases) list->push_back(c.code);
    grid_->_width = static_cast<int>(list->size());
    grid_->_height = 1;
    grid_->CreateBlocksRender(list);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].code);
        V got = CellUVs(static_cast<int>(i), 0);
        for (int k = 0; k < 4; ++k) {
            EXPECT_NEAR(got[k].x, cases[i].uv[k].x, 1e-6f);
            EXPECT_NEAR(got[k].y, cases[i].uv[k].y, 1e-6f);
        }
    }
    EXPECT_TRUE(engine::Console::Lines(LogChannel::Error).empty());
}

TEST_F(BlockTest, CodesOutsideThePaletteAreLoggedAndShowAsWhite) {
    struct Case {
        std::int32_t code;
        const char* message;
    } cases[] = {{5, "异常碰撞区域类型：corner"}, {6, "异常碰撞区域类型：max"}, {10, "异常碰撞区域类型：10"},
                 {21, "异常碰撞区域类型：21"}, {-3, "异常碰撞区域类型：-3"}};
    for (const auto& c : cases) {
        engine::Console::Clear();
        Build(2, 1, c.code);
        EXPECT_TRUE(engine::Console::Contains(LogChannel::Error, c.message)) << c.code;
        EXPECT_EQ(CellUVs(1, 0), (std::vector<glm::vec2>{{0, 0.75f}, {0.25f, 0.75f}, {0, 1}, {0.25f, 1}}));
    }
}

TEST_F(BlockTest, BrushPaintsOnlyCellsInsideTheGrid) {
    struct Case {
        const char* what;
        int width, height, brush;
        int column, row;  // the brush's first cell
        long count;       // codes given; -1 for the whole grid
        int painted;
    } cases[] = {
        {"inside", 30, 30, 3, 10, 10, -1, 9},
        {"first corner", 30, 30, 3, 0, 0, -1, 9},
        {"far corner", 30, 30, 3, 28, 28, -1, 4},
        {"negative row and column", 30, 30, 3, -1, -1, -1, 4},
        {"left of the grid", 30, 30, 3, -3, 5, -1, 0},
        {"right of the grid", 30, 30, 3, 30, 5, -1, 0},
        {"below the grid", 30, 30, 2, 5, -2, -1, 0},
        {"above the grid", 30, 30, 2, 5, 30, -1, 0},
        {"across a chunk border", 200, 120, 2, 10, 49, -1, 4},
        {"short code list", 30, 30, 3, 0, 0, 35, 6},  // the chunk holds 35 cells: rows 2 and on are missing
        {"single cell", 30, 30, 1, 7, 3, -1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto list = Build(c.width, c.height, 0, c.count);
        grid_->_brushSize = c.brush;
        // A point a quarter cell into the first cell.
        grid_->SetBlocks(0.5f * (c.column - 0.25f), 0.5f * (c.row - 0.25f), 1);
        EXPECT_EQ(std::count(list->begin(), list->end(), 1), c.painted);
        for (int r = std::max(0, c.row); r < c.row + c.brush && r < c.height; ++r)
            for (int col = std::max(0, c.column); col < c.column + c.brush && col < c.width; ++col) {
                long i = col + static_cast<long>(r) * c.width;
                if (i >= static_cast<long>(list->size())) continue;
                EXPECT_EQ((*list)[i], 1) << col << "," << r;
                EXPECT_EQ(CellUVs(col, r)[1], glm::vec2(0.25f, 1)) << col << "," << r;
            }
        EXPECT_TRUE(engine::Console::Lines(LogChannel::Error).empty());
    }
}

TEST_F(BlockTest, BrushStartRoundsFromTheCellCorner) {
    auto list = Build(30, 30);
    struct Case {
        float x, y;
        int column, row;
    } cases[] = {{0, 0, 0, 0},          // 0.5 rounds to 0
                 {-0.1f, -0.1f, 0, 0}, {0.1f, 0.1f, 1, 1}, {0.25f, 0.25f, 1, 1},
                 {0.5f, 0.5f, 2, 2},   // 1.5 rounds to 2
                 {1.f, 1.f, 2, 2}};    // 2.5 rounds to 2
    for (const auto& c : cases) {
        std::fill(list->begin(), list->end(), 0);
        grid_->SetBlocks(c.x, c.y, 3);
        EXPECT_EQ((*list)[c.column + c.row * 30], 3) << c.x;
        EXPECT_EQ(std::count(list->begin(), list->end(), 3), 1) << c.x;
    }
}

TEST_F(BlockTest, PaintingAnUnknownCodeStoresItAndKeepsTheCoordinates) {
    auto list = Build(4, 4, 2);
    auto before = MeshOf(0)->uv();
    grid_->_brushSize = 2;
    grid_->SetBlocks(0, 0, 7);
    EXPECT_EQ((*list)[0], 7);
    EXPECT_EQ((*list)[5], 7);
    EXPECT_EQ(MeshOf(0)->uv(), before);
    EXPECT_EQ(engine::Console::Lines(LogChannel::Error).size(), 4u);
    EXPECT_TRUE(engine::Console::Contains(LogChannel::Error, "异常碰撞区域类型：7"));
}

TEST_F(BlockTest, PaintingWithoutAGridDoesNothing) {
    grid_->SetBlocks(0, 0, 1);  // no code list, no chunks
    grid_->_width = 0;
    Build(0, 5);
    grid_->SetBlocks(0, 0, 1);
    EXPECT_TRUE(grid_->_goBlockList.empty());
}

TEST_F(BlockTest, RePainHandsEveryChunkItsCoordinatesAgain) {
    Build(200, 120, 3);
    std::vector<std::uint64_t> versions;
    for (int k = 0; k < 3; ++k) versions.push_back(MeshOf(k)->version());
    grid_->RePain();
    for (int k = 0; k < 3; ++k) {
        EXPECT_GT(MeshOf(k)->version(), versions[k]);
        EXPECT_EQ(MeshOf(k)->uv().size(), MeshOf(k)->vertices().size());
    }
}

}  // namespace
}  // namespace kz9
