#pragma once
// A clean process state for the start-up's file helpers: a fresh writable folder, the defaults of
// every static class, and a console that keeps lines without printing them.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>

#include <string>

#include "engine/console/Console.h"
#include "engine/core/StaticState.h"
#include "engine/device/Device.h"
#include "startup/FirstUtil.h"
#include "support/TempDir.h"

namespace kz9::test {

// Files may not grow beyond `bytes` while this lives: writes past it fail with EFBIG, the way a
// full disk makes them fail.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &old_);
        rlimit lim = old_;
        lim.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &lim);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, oldHandler_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit old_{};
    void (*oldHandler_)(int) = nullptr;
};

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
