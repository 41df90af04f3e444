// WindBlows' share of a frame in which nothing changed: the visibility group's test of every tile
// sphere and the scripts' CheckVisible call allocate nothing once the draws are recorded.
#include <gtest/gtest.h>

#include "CountingAllocator.h"
#include "engine/graphics/Bounds.h"
#include "engine/graphics/Camera.h"
#include "engine/graphics/CommandBuffer.h"
#include "engine/graphics/Material.h"
#include "engine/graphics/Mesh.h"
#include "engine/graphics/VisibilityGroup.h"
#include "render/grass/GrassBake.h"
#include "render/grass/WindBlows.h"
#include "support/EngineTest.h"

namespace kz9::test {
namespace {

class GrassAllocationTest : public EngineTest {};

TEST_F(GrassAllocationTest, AnUnchangedFrameAllocatesNothing) {
    GrassDescription d;
    d.tileSize = 1;
    for (int t = 0; t < 400; ++t)
        for (int i = 0; i < 30; ++i) {
            PlantInstance p;
            p.position = {t % 20 + 0.02f * i, 0, t / 20 + 0.5f};
            p.material = i % 2;
            d.instances.push_back(p);
        }
    auto camGo = engine::GameObject::Create("Camera");
    camGo->transform().set_position({10, 0, -20});
    auto camera = camGo->AddComponent<engine::Camera>();
    camera->orthographicSize = 30;
    auto grass = engine::GameObject::Create("Grass")->AddComponent<WindBlows>();
    grass->Meshes = {engine::Mesh::Quad()};
    grass->Materials = {std::make_shared<engine::Material>("KZ9/Scene/Grass"),
                        std::make_shared<engine::Material>("KZ9/Scene/Grass")};
    grass->SizeX = 20;
    grass->PatchX = 20;
    grass->ViewDistance = 1e6f;
    grass->TileDatas = BakeGrass(d).blob;
    grass->Init();
    const auto frustum = engine::FrustumPlanes(camera->projectionMatrix() * camera->worldToCameraMatrix());
    // The group's test of the spheres as the render step runs it (the render step's own copy of
    // the list of groups is the engine's, not counted here).
    grass->CheckVisible(camera);
    const auto groups = engine::VisibilityGroup::Active();
    ASSERT_EQ(groups.size(), 1u);
    auto frame = [&] {
        for (auto* g : groups) g->Evaluate(*camera, frustum);
        grass->CheckVisible(camera);
    };
    frame();
    ASSERT_EQ(grass->rebuilds(), 1);
    ASSERT_GT(grass->commandBuffer()->sizeInCommands(), 0);
    AllocationCount count;
    for (int i = 0; i < 1000; ++i) frame();
    EXPECT_EQ(count.count(), 0);
    EXPECT_EQ(grass->rebuilds(), 1);
    grass->HideAll();
}

}  // namespace
}  // namespace kz9::test
