#pragma once
// A clean process state for the start-up's file helpers: a fresh writable folder, the defaults of
// every static class, and a console that keeps lines without printing them.
#include <gtest/gtest.h>

#include <string>

#include "engine/console/Console.h"
#include "engine/core/StaticState.h"
#include "engine/device/Device.h"
#include "startup/FirstUtil.h"
#include "support/TempDir.h"

namespace kz9::test {

class StartupFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::StaticState::ResetAll();
        engine::Device::Reset();
        engine::Device::Profile().dataPath = dir.str();
        engine::Device::Profile().packagePath = "/pkg/app.zip";
        FirstUtil::ResetStatics();
        engine::Console::SetEcho(false);
        engine::Console::Clear();
    }
    void TearDown() override {
        engine::StaticState::ResetAll();
        engine::Device::Reset();
    }
    std::string Out() const { return FirstUtil::OutDir; }

    TempDir dir;
};

}  // namespace kz9::test
