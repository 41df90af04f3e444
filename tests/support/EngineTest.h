#pragma once
// The fixture of engine-level tests: a Player on a ManualClock stepping a fixed frame time, a fresh
// writable folder set in Device, the preference store opened there, console lines kept (echo off
// unless KZ9_TEST_ECHO=1) and every static reset before and after each test.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "engine/console/Console.h"
#include "engine/core/Clock.h"
#include "engine/core/GameObject.h"
#include "engine/core/Player.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "support/TempDir.h"

namespace kz9::test {

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

public:  // public so that routines and callbacks written in tests can reach them
    static constexpr double kFrameTime = 1.0 / 60;

    engine::Player& player() { return *player_; }
    engine::World& world() { return player_->world(); }
    engine::ManualClock& clock() { return *clock_; }
    const TempDir& data() const { return *data_; }
    std::filesystem::path dataDir() const { return data_->path(); }

    // Each frame advances the manual clock by the frame time, then steps.
    void StepFrames(int n = 1);
    // Steps until `done` holds (checked before each frame too); false after maxFrames frames.
    bool StepUntil(const std::function<bool()>& done, int maxFrames = 600);
    // Real time passes without a frame.
    void AdvanceReal(double seconds) { clock_->Advance(seconds); }
    // Ends the current Player and starts a fresh one (a restart within the same test).
    void RestartPlayer();

    // Console lines on a channel joined by new lines, for failure messages.
    static std::string ConsoleText(engine::LogChannel channel);

private:
    std::unique_ptr<TempDir> data_;
    std::shared_ptr<engine::ManualClock> clock_;
    std::unique_ptr<engine::Player> player_;
};

}  // namespace kz9::test
