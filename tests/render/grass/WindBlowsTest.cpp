// WindBlows on the recording device: which draws a rebuild records for the tiles in view and in
// range, how the plain path merges and splits instances, the indirect path's buffers and their
// release, and the component's own operations (Init twice, HideAll, destroy).
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/console/Console.h"
#include "engine/core/World.h"
#include "engine/graphics/CommandBuffer.h"
#include "engine/graphics/GraphicsBuffer.h"
#include "engine/graphics/GraphicsFixture.h"
#include "engine/graphics/VisibilityGroup.h"
#include "engine/graphics/recording/RecordingDevice.h"
#include "render/grass/GrassBake.h"
#include "render/grass/WindBlows.h"

namespace kz9::test {
namespace {

using engine::CommandBuffer;

std::vector<PlantInstance> Row(int count, glm::vec3 at, int mesh = 0, int mat = 0) {
    std::vector<PlantInstance> out;
    for (int i = 0; i < count; ++i) {
        PlantInstance p;
        p.mesh = mesh;
        p.material = mat;
        p.position = at + glm::vec3(0.001f * static_cast<float>(i % 900), 0, 0.001f * static_cast<float>(i / 900));
        p.rotation = {0, static_cast<float>(i), 0};
        p.w = i % 256;
        out.push_back(p);
    }
    return out;
}

class WindBlowsTest : public GraphicsFixture {
protected:
    void SetUp() override {
        GraphicsFixture::SetUp();
        device = std::make_unique<engine::RecordingDevice>();
        engine::GraphicsDevice::SetCurrent(device.get());
        engine::RenderStep::SubmitEveryFrame();
        // Looking along +z at the tiles of the plane z = 5; 5 units up and down, 5 to each side.
        camera = MakeCamera({0, 0, -10}, true, 5.f);
        mesh = engine::Mesh::Quad();
        mesh->set_name("blade");
        mat = Unlit(engine::Color::green(), "grass");
        mat2 = Unlit(engine::Color::white(), "flowers");
        auto go = engine::GameObject::Create("Grass");
        grass = go->AddComponent<WindBlows>();
        grass->Meshes = {mesh, mesh};
        grass->Materials = {mat, mat2};
        grass->SizeX = 20;
        grass->PatchX = 10;  // 2-unit tiles
        grass->ViewDistance = 1e6f;
    }
    void TearDown() override {
        grass.reset();
        camera.reset();
        GraphicsFixture::TearDown();
        device.reset();
    }

    // Tiles of 2 units: plants at (x, 0, 5) fall in the tile centred at (floor(x/2)*2+1, 0, 5).
    void Plant(std::vector<PlantInstance> plants) {
        GrassDescription d;
        d.tileSize = 2;
        d.instances = std::move(plants);
        grass->TileDatas = BakeGrass(d).blob;
        grass->Init();
    }
    // What a script does every frame: CheckVisible, then the frame (whose culling reports the
    // visibility), then CheckVisible again, which rebuilds on the reports.
    void Frame() {
        grass->CheckVisible(camera);
        device->ClearCalls();
        Step();
        grass->CheckVisible(camera);
    }
    std::vector<const CommandBuffer::Draw*> Draws() const {
        std::vector<const CommandBuffer::Draw*> out;
        for (auto& c : grass->commandBuffer()->commands())
            if (auto* d = std::get_if<CommandBuffer::Draw>(&c)) out.push_back(d);
        return out;
    }
    std::vector<int> Counts() const {
        std::vector<int> out;
        for (auto* d : Draws()) out.push_back(d->arguments ? static_cast<int>(d->arguments->Read<std::uint32_t>(4))
                                                          : static_cast<int>(d->instances.size()));
        return out;
    }

    std::unique_ptr<engine::RecordingDevice> device;
    std::shared_ptr<engine::Camera> camera;
    std::shared_ptr<engine::Mesh> mesh;
    std::shared_ptr<engine::Material> mat, mat2;
    std::shared_ptr<WindBlows> grass;
};

TEST_F(WindBlowsTest, ViewDistanceIsComparedWithTheSquaredDistance) {
    // One tile centred 10 units in front of the camera.
    Plant(Row(3, {0.5f, 0, 0}));
    ASSERT_EQ(grass->tiles().size(), 1u);
    camera->transform().set_position({1, 0, -9});  // (1, 0, 1) is the tile centre: distance 10
    struct Case {
        float viewDistance;
        std::vector<int> counts;
    };
    for (const Case& c : {Case{0, {}}, Case{10.5f, {}}, Case{100, {}}, Case{100.5f, {3}}}) {
        SCOPED_TRACE(c.viewDistance);
        grass->ViewDistance = c.viewDistance;
        grass->SetIsUseIndirect(false);  // forces a rebuild with the camera where it is
        Frame();
        EXPECT_EQ(Counts(), c.counts);
    }
}

TEST_F(WindBlowsTest, TilesEnteringAndLeavingTheViewChangeTheRecordedDraws) {
    auto plants = Row(5, {0.5f, 0, 5});
    auto right = Row(7, {4.5f, 0, 5});
    plants.insert(plants.end(), right.begin(), right.end());
    Plant(plants);
    ASSERT_EQ(grass->tiles().size(), 2u);
    grass->CheckVisible(camera);
    EXPECT_EQ(camera->GetCommandBuffers(engine::CameraEvent::BeforeSkybox).size(), 1u);
    EXPECT_TRUE(Draws().empty());  // nothing is visible before the first frame's report
    Frame();
    EXPECT_EQ(Counts(), std::vector<int>{12});  // both tiles, merged into one staging array
    const int rebuilds = grass->rebuilds();
    Frame();
    EXPECT_EQ(grass->rebuilds(), rebuilds);  // nothing changed: no rebuild
    camera->transform().set_position({-4.5f, 0, -10});  // the right tile (x 5) leaves the view
    Frame();
    EXPECT_EQ(Counts(), std::vector<int>{5});
    camera->transform().set_position({100, 0, -10});
    Frame();
    EXPECT_TRUE(Draws().empty());
    camera->transform().set_position({0, 0, -10});
    Frame();
    EXPECT_EQ(Counts(), std::vector<int>{12});
    // The list runs in the camera's frame: the device saw the same instanced draw.
    device->ClearCalls();
    Step();
    auto draws = device->Draws();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0]->kind, engine::RecordedCall::Kind::DrawInstanced);
    EXPECT_EQ(draws[0]->instanceCount, 12);
    EXPECT_EQ(draws[0]->material, "grass");
}

TEST_F(WindBlowsTest, InstancesAreMergedAcrossTilesAndSplitAt1023) {
    struct Case {
        const char* what;
        int left, right;          // plants of one pair in two tiles
        std::vector<int> counts;  // the recorded draws
    };
    const Case cases[] = {
        {"1023 across tiles stays staged", 600, 423, {1023}},
        {"1024 draws 1023 and keeps 1", 600, 424, {1023, 1}},
        {"1023 in one draw call is drawn at once", 1023, 5, {1023, 5}},
        {"2046 across tiles", 1023, 1023, {1023, 1023}},
        {"three full draws and a rest", 1500, 1600, {1023, 1023, 1023, 31}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto plants = Row(c.left, {0.1f, 0, 5});
        auto right = Row(c.right, {2.1f, 0, 5});
        plants.insert(plants.end(), right.begin(), right.end());
        Plant(plants);
        Frame();
        EXPECT_EQ(Counts(), c.counts);
        // Each draw holds its own copy: together they hold every decoded matrix once, in order.
        std::vector<glm::mat4> recorded, decoded;
        for (auto* d : Draws()) recorded.insert(recorded.end(), d->instances.begin(), d->instances.end());
        for (auto& t : grass->tiles())
            for (auto& dc : t.drawcalls) decoded.insert(decoded.end(), dc.matrices.begin(), dc.matrices.end());
        ASSERT_EQ(recorded.size(), decoded.size());
        auto less = [](const glm::mat4& a, const glm::mat4& b) {
            return std::lexicographical_compare(&a[0][0], &a[0][0] + 16, &b[0][0], &b[0][0] + 16);
        };
        std::sort(recorded.begin(), recorded.end(), less);
        std::sort(decoded.begin(), decoded.end(), less);
        EXPECT_TRUE(recorded == decoded);
        EXPECT_EQ(grass->stagingArrayCount(), 1);
    }
}

TEST_F(WindBlowsTest, PairsGoToTheirOwnMeshAndMaterial) {
    auto plants = Row(4, {0.5f, 0, 5}, 0, 0);
    auto other = Row(2, {0.5f, 0, 5}, 1, 1);
    plants.insert(plants.end(), other.begin(), other.end());
    Plant(plants);
    Frame();
    auto draws = Draws();
    ASSERT_EQ(draws.size(), 2u);  // flushed in key order
    EXPECT_EQ(draws[0]->material, mat);
    EXPECT_EQ(draws[0]->instances.size(), 4u);
    EXPECT_EQ(draws[1]->material, mat2);
    EXPECT_EQ(draws[1]->instances.size(), 2u);
}

TEST_F(WindBlowsTest, TilesAreDecodedWhenFirstDrawnAndOnlyOnce) {
    auto plants = Row(5, {0.5f, 0, 5});
    auto far = Row(5, {40.5f, 0, 5});  // never in view
    plants.insert(plants.end(), far.begin(), far.end());
    Plant(plants);
    ASSERT_EQ(grass->tiles().size(), 2u);
    EXPECT_TRUE(grass->tiles()[0].drawcalls[0].matrices.empty());
    Frame();
    const auto& seen = grass->tiles()[0];
    EXPECT_EQ(seen.init, 0);
    const glm::mat4* first = seen.drawcalls[0].matrices.data();
    EXPECT_NE(grass->tiles()[1].init, 0);  // not in view: still quantised
    EXPECT_TRUE(grass->tiles()[1].drawcalls[0].matrices.empty());
    camera->transform().set_position({100, 0, -10});
    Frame();
    camera->transform().set_position({0, 0, -10});
    Frame();
    EXPECT_EQ(grass->tiles()[0].drawcalls[0].matrices.data(), first);  // not decoded again
}

TEST_F(WindBlowsTest, TheIndirectPathDrawsEachPairOnceFromItsOwnBuffers) {
    auto plants = Row(1500, {0.1f, 0, 5}, 0, 0);
    auto more = Row(700, {2.1f, 0, 5}, 0, 0);
    auto other = Row(3, {2.1f, 0, 5}, 1, 1);
    plants.insert(plants.end(), more.begin(), more.end());
    plants.insert(plants.end(), other.begin(), other.end());
    Plant(plants);
    grass->SetIndirectMaterials({mat, mat2});
    grass->SetIsUseIndirect(true);
    Frame();
    EXPECT_EQ(Counts(), (std::vector<int>{2200, 3}));
    EXPECT_EQ(grass->computeBufferCount(), 2);
    EXPECT_EQ(grass->argsBufferCount(), 2);
    // The first key's buffer holds every matrix of its draw calls, tile by tile, and its own set.
    auto draws = Draws();
    ASSERT_TRUE(draws[0]->properties);
    auto* buffer = draws[0]->properties->properties().Get<std::shared_ptr<engine::GraphicsBuffer>>(
        engine::PropertyToID("_MatrixBuffer"));
    ASSERT_TRUE(buffer && *buffer);
    EXPECT_EQ((*buffer)->count(), 2200);
    std::size_t at = 0;
    for (auto& t : grass->tiles())
        for (auto& dc : t.drawcalls) {
            if (dc.key() != 0) continue;
            for (auto& m : dc.matrices) {
                EXPECT_EQ((*buffer)->Read<glm::mat4>(at * 64), m);
                ++at;
            }
        }
    EXPECT_EQ(at, 2200u);
    // The second draw took its own buffer: recording copied the shared set.
    auto* second = draws[1]->properties->properties().Get<std::shared_ptr<engine::GraphicsBuffer>>(
        engine::PropertyToID("_MatrixBuffer"));
    EXPECT_EQ((*second)->count(), 3);
    EXPECT_EQ(draws[1]->arguments->Read<std::uint32_t>(0), 6u);  // the quad's index count

    // Counted on the device: 4 buffers after a frame has drawn them.
    Step();
    EXPECT_EQ(device->LiveCount(engine::GpuKind::Buffer), 4);
    // A rebuild makes the matrix buffers anew; a pair out of view loses its buffer for good.
    camera->transform().set_position({-3.5f, 0, -10});  // only the first tile (x 0..2) remains in view
    Frame();
    EXPECT_EQ(Counts(), std::vector<int>{1500});
    EXPECT_EQ(grass->computeBufferCount(), 1);
    Step();
    EXPECT_EQ(device->LiveCount(engine::GpuKind::Buffer), 3);  // 1 matrix buffer + 2 argument buffers
    // Off again: every buffer released, the plain path at once.
    grass->SetIsUseIndirect(false);
    EXPECT_EQ(grass->computeBufferCount(), 0);
    EXPECT_EQ(grass->argsBufferCount(), 0);
    EXPECT_EQ(device->LiveCount(engine::GpuKind::Buffer), 0);
    EXPECT_EQ(Counts(), (std::vector<int>{1023, 477}));
}

TEST_F(WindBlowsTest, WithoutComputeShadersOrMaterialsTheIndirectPathDrawsNothingOfItsOwn) {
    Plant(Row(10, {0.5f, 0, 5}));
    grass->SetIsUseIndirect(true);  // no indirect materials: buffers filled, nothing drawn
    Frame();
    EXPECT_TRUE(Draws().empty());
    EXPECT_EQ(grass->computeBufferCount(), 1);
    WindBlows::SetComputeShadersSupported(false);
    grass->SetIsUseIndirect(true);
    EXPECT_EQ(Counts(), std::vector<int>{10});  // the plain path
}

TEST_F(WindBlowsTest, HideAllDetachesEverythingAndTheNextCameraBindsAgain) {
    Plant(Row(10, {0.5f, 0, 5}));
    grass->SetIndirectMaterials({mat});
    grass->SetIsUseIndirect(true);
    Frame();
    Step();
    ASSERT_EQ(device->LiveCount(engine::GpuKind::Buffer), 2);
    grass->HideAll();
    EXPECT_EQ(camera->commandBufferCount(), 0);
    EXPECT_FALSE(grass->currentCamera());
    EXPECT_FALSE(grass->hasVisibilityGroup());
    EXPECT_EQ(grass->computeBufferCount() + grass->argsBufferCount(), 0);
    EXPECT_EQ(device->LiveCount(engine::GpuKind::Buffer), 0);
    const std::size_t groups = engine::VisibilityGroup::Active().size();
    EXPECT_EQ(groups, 0u);
    // Another camera, aimed elsewhere: it is bound, and only what it sees is drawn.
    auto other = MakeCamera({100, 0, -10}, true, 5.f, "Other");
    grass->CheckVisible(other);
    EXPECT_EQ(grass->currentCamera(), other);
    EXPECT_EQ(other->commandBufferCount(), 1);
    EXPECT_EQ(camera->commandBufferCount(), 0);
    Step();
    grass->CheckVisible(other);
    EXPECT_TRUE(Draws().empty());
    other->transform().set_position({0, 0, -10});
    Step();
    grass->CheckVisible(other);
    EXPECT_EQ(Counts(), std::vector<int>{10});
}

TEST_F(WindBlowsTest, InitTwiceDetachesTheEarlierListAndDestroyFreesEverything) {
    Plant(Row(10, {0.5f, 0, 5}));
    Frame();
    ASSERT_EQ(camera->commandBufferCount(), 1);
    auto first = grass->commandBuffer();
    grass->Init();
    EXPECT_EQ(camera->commandBufferCount(), 0);
    EXPECT_NE(grass->commandBuffer(), first);
    Frame();
    EXPECT_EQ(camera->commandBufferCount(), 1);
    EXPECT_EQ(Counts(), std::vector<int>{10});

    grass->SetIndirectMaterials({mat});
    grass->SetIsUseIndirect(true);
    Frame();
    Step();
    ASSERT_EQ(device->LiveCount(engine::GpuKind::Buffer), 2);
    engine::World::Current().DestroyImmediate(grass->gameObjectPtr());
    EXPECT_EQ(camera->commandBufferCount(), 0);
    EXPECT_EQ(device->LiveCount(engine::GpuKind::Buffer), 0);
    EXPECT_TRUE(engine::VisibilityGroup::Active().empty());
    Step();  // nothing left to run
}

TEST_F(WindBlowsTest, SizesThatGiveNoTileAreRefusedOrReplaced) {
    struct Case {
        int patchX;
        float sizeX;
        bool built;
        const char* message;
        float edge;
    };
    const Case cases[] = {
        {0, 20, false, "PatchX must be above 0, not 0", 0},
        {-3, 20, false, "PatchX must be above 0, not -3", 0},
        {4, 0, true, "patchSizeOrigin为0", 1},
        {4, 8, true, "", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.patchX);
        engine::Console::Clear();
        auto go = engine::GameObject::Create("Field");
        auto w = go->AddComponent<WindBlows>();
        w->TileDatas = {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};  // one empty tile
        w->PatchX = c.patchX;
        w->SizeX = c.sizeX;
        w->Init();
        EXPECT_EQ(w->tiles().size(), c.built ? 1u : 0u);
        const auto errors = engine::Console::Lines(engine::LogChannel::Error);
        if (*c.message) {
            ASSERT_FALSE(errors.empty());
            EXPECT_NE(errors.front().text.find(c.message), std::string::npos) << errors.front().text;
        } else {
            EXPECT_TRUE(errors.empty());
        }
        if (c.built) {
            EXPECT_TRUE(std::isfinite(w->realPatchSize().x));
            EXPECT_EQ(w->realPatchSize().x, c.edge);
        }
        w->CheckVisible(camera);
        EXPECT_EQ(camera->commandBufferCount(), c.built ? 1 : 0);
        w->HideAll();
    }
}

TEST_F(WindBlowsTest, ABadBlobDrawsTheGoodTilesAndPairsWithoutMeshesAreSkipped) {
    GrassDescription d;
    d.tileSize = 2;
    d.instances = Row(4, {0.5f, 0, 5});
    auto more = Row(3, {2.5f, 0, 5}, 5, 0);  // mesh 5: beyond Meshes
    d.instances.insert(d.instances.end(), more.begin(), more.end());
    auto blob = BakeGrass(d).blob;
    blob.resize(blob.size() - 10);  // the second tile is cut short
    grass->TileDatas = blob;
    engine::Console::Clear();
    grass->Init();
    EXPECT_EQ(grass->tiles().size(), 1u);
    EXPECT_FALSE(engine::Console::Lines(engine::LogChannel::Error).empty());
    Frame();
    EXPECT_EQ(Counts(), std::vector<int>{4});

    blob = BakeGrass(d).blob;  // whole again: mesh 5 has no mesh, logged once
    grass->TileDatas = blob;
    grass->Init();
    engine::Console::Clear();
    Frame();
    EXPECT_EQ(Counts(), std::vector<int>{4});
    EXPECT_EQ(engine::Console::Lines(engine::LogChannel::Error).size(), 1u);
}

TEST_F(WindBlowsTest, SettingsTextLeavesOutArraysAndPitchRange) {
    EXPECT_EQ(grass->CsData,
              "return {PatchX=5,ViewDistance=0,SizeX=0,SizeZ=0,WindDirAngle=0,WindSpeed=1,WaveLength=30,"
              "WaveIntensity=0.5,DistortionFreqX=5,DistortionFreqZ=2.37,DistortionIntensity=0.11,GrassLayer=0,}");
    EXPECT_FALSE(grass->CheckData("pitchRange"));
    EXPECT_FALSE(grass->CheckData("CsData"));
    EXPECT_TRUE(grass->CheckData("WindSpeed"));
}

}  // namespace
}  // namespace kz9::test
