// WindBlows over 10,000 tiles of 100 plants (1,000,000 instances), all in view: a rebuild
// (CheckVisible after a change: the distance test, the staging copies and the recorded draws of
// 1023 instances) beside a plain loop copying the same visible matrices into one reused array, and
// an unchanged frame (the visibility group's test of the 10,000 spheres and CheckVisible) beside
// the same sphere tests written as a plain loop, in the same run.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/console/Console.h"
#include "engine/core/Clock.h"
#include "engine/core/GameObject.h"
#include "engine/core/Player.h"
#include "engine/core/Transform.h"
#include "engine/graphics/Bounds.h"
#include "engine/graphics/Camera.h"
#include "engine/graphics/CommandBuffer.h"
#include "engine/graphics/Material.h"
#include "engine/graphics/Mesh.h"
#include "engine/graphics/VisibilityGroup.h"
#include "render/grass/GrassBake.h"
#include "render/grass/WindBlows.h"

namespace {
using namespace kz9;
using Clock = std::chrono::steady_clock;

struct Field {
    std::shared_ptr<engine::ManualClock> clock = std::make_shared<engine::ManualClock>();
    std::unique_ptr<engine::Player> player;
    std::shared_ptr<engine::Camera> camera;
    std::shared_ptr<WindBlows> grass;
    engine::Frustum frustum;

    Field() {
        engine::Console::SetEcho(false);
        player = std::make_unique<engine::Player>(clock);
        GrassDescription d;
        d.tileSize = 1;
        d.instances.reserve(1000000);
        for (int tz = 0; tz < 100; ++tz)
            for (int tx = 0; tx < 100; ++tx)
                for (int i = 0; i < 100; ++i) {
                    PlantInstance p;
                    p.position = {tx + 0.01f * (i % 10) + 0.05f, 0, tz + 0.01f * (i / 10) + 0.05f};
                    p.rotation = {0, static_cast<float>(i * 37 % 360), 0};
                    p.w = i;
                    d.instances.push_back(p);
                }
        auto camGo = engine::GameObject::Create("Camera");
        camGo->transform().set_position({50, 200, 50});
        camGo->transform().set_localEulerAngles({90, 0, 0});  // looking down on the whole field
        camera = camGo->AddComponent<engine::Camera>();
        camera->orthographicSize = 130;  // the whole field, on a portrait screen too
        grass = engine::GameObject::Create("Grass")->AddComponent<WindBlows>();
        grass->Meshes = {engine::Mesh::Quad()};
        grass->Materials = {std::make_shared<engine::Material>("KZ9/Scene/Grass")};
        grass->SizeX = 100;
        grass->PatchX = 100;
        grass->ViewDistance = 1e9f;
        grass->TileDatas = BakeGrass(d).blob;
        grass->Init();
        frustum = engine::FrustumPlanes(camera->projectionMatrix() * camera->worldToCameraMatrix());
        grass->CheckVisible(camera);                            // binds the camera and the group
        for (auto* g : engine::VisibilityGroup::Active()) g->Evaluate(*camera, frustum);
        grass->CheckVisible(camera);                            // the first rebuild decodes every tile
    }
    ~Field() {
        grass->HideAll();
        grass.reset();
        camera.reset();
        player.reset();
    }
};

void BM_GrassRebuild10kTiles1M(benchmark::State& state) {
    Field f;
    std::vector<glm::mat4> plain(1023);
    std::size_t instances = 0;
    Clock::duration project{}, baseline{};
    for (auto _ : state) {
        auto t0 = Clock::now();
        f.grass->SetIsUseIndirect(false);  // a change: the bound camera rebuilds at once
        auto t1 = Clock::now();
        // The same matrices, tile by tile, into one reused array of 1023 (nothing recorded).
        std::size_t n = 0, at = 0;
        for (const auto& t : f.grass->tiles())
            for (const auto& dc : t.drawcalls)
                for (const auto& m : dc.matrices) {
                    plain[at] = m;
                    if (++at == plain.size()) at = 0;
                    ++n;
                }
        benchmark::DoNotOptimize(plain.data());
        benchmark::ClobberMemory();
        auto t2 = Clock::now();
        instances = n;
        project += t1 - t0;
        baseline += t2 - t1;
    }
    const double it = static_cast<double>(state.iterations());
    const double p = std::chrono::duration<double, std::milli>(project).count() / it;
    const double b = std::chrono::duration<double, std::milli>(baseline).count() / it;
    state.counters["rebuild_ms"] = p;
    state.counters["plain_copy_ms"] = b;
    state.counters["ratio"] = p / b;
    state.counters["instances"] = static_cast<double>(instances);
    state.counters["draws"] = f.grass->commandBuffer()->sizeInCommands();
}
BENCHMARK(BM_GrassRebuild10kTiles1M)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_GrassUnchangedFrame10kTiles(benchmark::State& state) {
    Field f;
    std::vector<char> seen(f.grass->tiles().size(), 1);
    const float radius = f.grass->realPatchSize().x * 0.5f;
    Clock::duration project{}, baseline{};
    for (auto _ : state) {
        auto t0 = Clock::now();
        for (auto* g : engine::VisibilityGroup::Active()) g->Evaluate(*f.camera, f.frustum);
        f.grass->CheckVisible(f.camera);
        auto t1 = Clock::now();
        int changed = 0;
        for (std::size_t i = 0; i < seen.size(); ++i) {
            const bool now = engine::TestSphere(f.frustum, f.grass->tiles()[i].pos, radius);
            changed += now != (seen[i] != 0);
        }
        benchmark::DoNotOptimize(changed);
        auto t2 = Clock::now();
        project += t1 - t0;
        baseline += t2 - t1;
    }
    const double it = static_cast<double>(state.iterations());
    const double p = std::chrono::duration<double, std::micro>(project).count() / it;
    const double b = std::chrono::duration<double, std::micro>(baseline).count() / it;
    state.counters["frame_us"] = p;
    state.counters["plain_sphere_tests_us"] = b;
    state.counters["ratio"] = p / b;
    state.counters["rebuilds"] = f.grass->rebuilds();
}
BENCHMARK(BM_GrassUnchangedFrame10kTiles)->Unit(benchmark::kMicrosecond);

}  // namespace
