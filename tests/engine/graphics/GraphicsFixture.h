#pragma once
// A frame loop on a manual clock with a small screen (128 x 128 by default) and helpers to build
// scenes: cameras, lights and mesh objects. Pixel tests add the OpenGL ES device (skipped when this
// machine cannot make a headless context); logic tests add the recording device.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <glm/gtc/quaternion.hpp>

#include "engine/console/Console.h"
#include "engine/core/Clock.h"
#include "engine/core/GameObject.h"
#include "engine/core/Player.h"
#include "engine/core/StaticState.h"
#include "engine/core/Transform.h"
#include "engine/device/Device.h"
#include "engine/graphics/Camera.h"
#include "engine/graphics/GraphicsDevice.h"
#include "engine/graphics/Light.h"
#include "engine/graphics/Material.h"
#include "engine/graphics/Mesh.h"
#include "engine/graphics/RenderStep.h"
#include "engine/graphics/Renderer.h"

namespace kz9::test {

class GraphicsFixture : public ::testing::Test {
protected:
    void SetUp() override {
        engine::StaticState::ResetAll();
        engine::Device::Reset();
        engine::Device::Profile().screenWidth = 128;
        engine::Device::Profile().screenHeight = 128;
        engine::Console::SetEcho(false);
        engine::Console::Clear();
        clock = std::make_shared<engine::ManualClock>();
        player = std::make_unique<engine::Player>(clock);
        player->set_fixedFrameTime(0.02);
    }
    void TearDown() override {
        player.reset();
        engine::GraphicsDevice::SetCurrent(nullptr);
        engine::StaticState::ResetAll();
        engine::Device::Reset();
    }

    void Step() {
        clock->Advance(0.02);
        player->Step();
    }

    // A camera at `position` looking along +z; orthographic cameras show `size` world units up and down.
    std::shared_ptr<engine::Camera> MakeCamera(glm::vec3 position = {0, 0, -10}, bool ortho = true, float size = 1.f,
                                               const std::string& name = "Camera") {
        auto go = engine::GameObject::Create(name);
        go->transform().set_position(position);
        auto cam = go->AddComponent<engine::Camera>();
        cam->orthographic = ortho;
        cam->orthographicSize = size;
        cam->clearFlags = engine::CameraClearFlags::SolidColor;
        cam->backgroundColor = engine::Color::black();
        return cam;
    }

    std::shared_ptr<engine::Material> Unlit(engine::Color c, const std::string& name = "Unlit") {
        auto m = std::make_shared<engine::Material>("KZ9/Scene/Standard");
        m->set_name(name);
        m->EnableKeyword("KZ9_UNLIT");
        m->SetColor("_Color", c);
        return m;
    }

    std::shared_ptr<engine::GameObject> MakeObject(const std::string& name, std::shared_ptr<engine::Mesh> mesh,
                                                   std::shared_ptr<engine::Material> material, glm::vec3 position = {0, 0, 0},
                                                   glm::vec3 scale = {1, 1, 1}) {
        auto go = engine::GameObject::Create(name);
        go->transform().set_position(position);
        go->transform().set_localScale(scale);
        go->AddComponent<engine::MeshFilter>()->sharedMesh = std::move(mesh);
        go->AddComponent<engine::MeshRenderer>()->set_sharedMaterial(std::move(material));
        return go;
    }

    std::shared_ptr<engine::ManualClock> clock;
    std::unique_ptr<engine::Player> player;
};

}  // namespace kz9::test
