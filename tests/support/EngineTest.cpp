#include "support/EngineTest.h"

#include <cstdlib>

#include "engine/core/StaticState.h"
#include "engine/device/Device.h"
#include "engine/store/Prefs.h"

namespace kz9::test {
using namespace kz9::engine;

namespace {
// Mesa's software rasterizer keeps a pool of worker threads, and its shader disk cache a thread of
// its own, alive until the process exits; LeakSanitizer's tracer at exit can fault on them.
// Rasterizing on the drawing thread and no disk cache leave none (the pictures do not depend on the
// core count, and ~/.cache stays untouched). Set before any test opens a display, for every test
// binary and the kz9 processes the tests start; a value already in the environment is kept.
const bool kMesaSettings = [] {
    setenv("LP_NUM_THREADS", "0", 0);
    setenv("MESA_SHADER_CACHE_DISABLE", "true", 0);
    return true;
}();
}  // namespace

void EngineTest::SetUp() {
    StaticState::ResetAll();
    const char* echo = std::getenv("KZ9_TEST_ECHO");
    Console::SetEcho(echo && *echo == '1');
    Console::Clear();
    data_ = std::make_unique<TempDir>();
    Device::UseDataFolder(data_->str());
    Prefs::Open(Prefs::PathIn(data_->str()));
    RestartPlayer();
}

void EngineTest::TearDown() {
    player_.reset();
    Prefs::Close();
    StaticState::ResetAll();
    Console::SetEcho(true);
    data_.reset();
}

void EngineTest::RestartPlayer() {
    player_.reset();
    clock_ = std::make_shared<ManualClock>();
    player_ = std::make_unique<Player>(clock_);
    player_->set_fixedFrameTime(kFrameTime);
}

void EngineTest::StepFrames(int n) {
    for (int i = 0; i < n; ++i) {
        clock_->Advance(kFrameTime);
        player_->Step();
    }
}

bool EngineTest::StepUntil(const std::function<bool()>& done, int maxFrames) {
    for (int i = 0; i < maxFrames; ++i) {
        if (done()) return true;
        StepFrames(1);
    }
    return done();
}

std::string EngineTest::ConsoleText(LogChannel channel) {
    std::string out;
    for (auto& l : Console::Lines(channel)) out += l.text + (l.stack.empty() ? "" : "\n" + l.stack) + "\n";
    return out;
}

}  // namespace kz9::test
