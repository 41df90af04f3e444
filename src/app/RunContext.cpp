#include "app/RunContext.h"

#include <atomic>
#include <csignal>
#include <stdexcept>
#include <vector>

#include "engine/audio/AudioSystem.h"
#include "engine/core/BuildSettings.h"
#include "engine/core/Player.h"
#include "engine/core/StaticState.h"
#include "engine/device/Device.h"
#include "engine/java/JavaVm.h"
#include "engine/store/Prefs.h"

namespace kz9::app {
namespace fs = std::filesystem;
using namespace kz9::engine;

namespace {
std::function<void(RunContext&)>& FirstSceneSlot() {
    static std::function<void(RunContext&)> fn;
    return fn;
}
std::vector<RunExtension>& Extensions() {
    static std::vector<RunExtension> list;
    return list;
}

// Ctrl-C or a termination request quits the game at the next frame, so that components get their
// quit moment and the loop ends normally.
std::atomic<int> g_signal{0};
extern "C" void OnQuitSignal(int sig) { g_signal.store(sig); }
}  // namespace

RunContext::RunContext() = default;

RunContext::~RunContext() {
    AudioSystem::Close();  // finishes the recording
    player.reset();
    Prefs::Close();
}

Player& RunContext::Player() const {
    if (!player) throw std::logic_error("the host is not prepared (PrepareHost)");
    return *player;
}

void RegisterFirstScene(std::function<void(RunContext&)> build) { FirstSceneSlot() = std::move(build); }
void RegisterRunExtension(RunExtension extension) { Extensions().push_back(std::move(extension)); }
const std::function<void(RunContext&)>& FirstScene() { return FirstSceneSlot(); }
const std::vector<RunExtension>& RunExtensions() { return Extensions(); }

void PrepareHost(RunContext& ctx) {
    const RunOptions& o = ctx.options;
    BuildSettings::Reset();
    if (!o.settings.empty()) BuildSettings::LoadFile(o.settings);

    // After the settings file: it may name another class path.
    if (o.java) java::JavaVm::EnableFromSettings();

    Device::Reset();
    if (!o.device.empty()) Device::LoadProfile(o.device);

    if (!o.package.empty()) {
        std::error_code ec;
        if (!fs::is_regular_file(o.package, ec)) throw std::runtime_error(o.package + ": no such package file");
        ctx.packagePath = fs::absolute(o.package);
        Device::Profile().packagePath = ctx.packagePath.string();
    }

    if (o.data.empty()) throw std::runtime_error("no writable folder (--data)");
    Device::UseDataFolder(o.data);
    ctx.dataDir = Device::Profile().dataPath;
    Prefs::Open(Prefs::PathIn(ctx.dataDir.string()));

    // Statics that take a value from the build settings or the writable folder read it again now
    // that both are in force (data paths, XOR key, signing key, secret key, telemetry time-outs).
    for (const char* state : {"FirstUtil", "NewerEventMgr", "CryptoUtil", "AppPerMonitoring"})
        if (!StaticState::Reset(state)) throw std::logic_error(std::string("no static state named ") + state);

    if (!ctx.player) ctx.player = std::make_unique<engine::Player>();
    // Without a recording the mixer opens when the game first plays a sound.
    if (!o.audioOut.empty()) {
        AudioOptions audio;
        audio.wavPath = o.audioOut;
        AudioSystem::Open(audio);
    }
}

int RunFrames(RunContext& ctx) {
    engine::Player& p = ctx.Player();
    const RunOptions& o = ctx.options;
    double fps = o.fps >= 0 ? o.fps : BuildSettings::GetDouble("engine.targetFps");
    g_signal.store(0);
    auto previousInt = std::signal(SIGINT, OnQuitSignal);
    auto previousTerm = std::signal(SIGTERM, OnQuitSignal);
    int poller = p.AddPoller([&p] {
        if (int sig = g_signal.load()) p.Quit(128 + sig);
    });
    p.Run(o.frames, o.seconds, fps);
    p.RemovePoller(poller);
    std::signal(SIGINT, previousInt);
    std::signal(SIGTERM, previousTerm);
    if (!p.quitRequested()) p.Quit(0);  // the limits ended the run: the app quits all the same
    return p.exitCode();
}

}  // namespace kz9::app
