#pragma once
// A frame loop on a manual clock with a 1080 x 1920 screen, a root overlay canvas and an event system,
// plus helpers to build UI objects. Screen coordinates equal canvas world units (scale 1).
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/console/Console.h"
#include "engine/core/Clock.h"
#include "engine/core/GameObject.h"
#include "engine/core/Player.h"
#include "engine/core/StaticState.h"
#include "engine/device/Device.h"
#include "engine/gui/Canvas.h"
#include "engine/gui/EventSystem.h"
#include "engine/gui/RectTransform.h"

namespace kz9::test {

class GuiFixture : public ::testing::Test {
protected:
    void SetUp() override {
        engine::StaticState::ResetAll();
        engine::Device::Reset();
        engine::Device::Profile().screenWidth = 1080;
        engine::Device::Profile().screenHeight = 1920;
        engine::Console::SetEcho(false);
        engine::Console::Clear();
        clock = std::make_shared<engine::ManualClock>();
        player = std::make_unique<engine::Player>(clock);
        player->set_fixedFrameTime(frameTime);
        canvasGo = engine::GameObject::CreateWith<engine::RectTransform>("Canvas");
        canvas = canvasGo->AddComponent<engine::Canvas>();
        events = engine::GameObject::Create("EventSystem")->AddComponent<engine::EventSystem>();
    }
    void TearDown() override {
        player.reset();
        engine::Device::Reset();
    }

    // A UI object under `parent` (the canvas when null) at anchored position `pos` with `size`,
    // centred anchors and pivot.
    std::shared_ptr<engine::GameObject> Ui(const std::string& name, glm::vec2 pos = {0, 0}, glm::vec2 size = {100, 100},
                                           const std::shared_ptr<engine::GameObject>& parent = nullptr) {
        auto go = engine::GameObject::CreateWith<engine::RectTransform>(name, parent ? parent : canvasGo);
        auto* r = engine::RectOf(*go);
        r->set_sizeDelta(size);
        r->set_anchoredPosition(pos);
        return go;
    }
    // Screen point of an object's centre.
    static glm::vec2 Centre(const engine::GameObject& go) {
        auto c = engine::RectOf(go)->GetWorldCorners();
        return {(c[0].x + c[2].x) * 0.5f, (c[0].y + c[2].y) * 0.5f};
    }
    // Runs frames until `seconds` of game time have passed.
    void Advance(double seconds) {
        int frames = static_cast<int>(seconds / frameTime + 0.5);
        for (int i = 0; i < frames; ++i) Step();
    }
    void Step() {
        clock->Advance(frameTime);
        player->Step();
    }

    static constexpr double frameTime = 0.05;
    std::shared_ptr<engine::ManualClock> clock;
    std::unique_ptr<engine::Player> player;
    std::shared_ptr<engine::GameObject> canvasGo;
    std::shared_ptr<engine::Canvas> canvas;
    std::shared_ptr<engine::EventSystem> events;
};

}  // namespace kz9::test
