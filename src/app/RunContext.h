#pragma once
// What `kz9 run` (and the verbs built like it) share:
//
//   RegisterFirstScene(fn)    the start-up code registers the function that builds the first scene
//                             (adds the component that boots the game). With none, `run` builds a
//                             small example component that logs its life moments.
//   RegisterRunExtension(ext) adds options to `run` (addOptions) and work around the frame loop:
//                             beforeRun after the host is prepared and the first scene built,
//                             afterRun once the loop has ended (before the Player goes).
//   PrepareHost(ctx)          build settings (defaults, then --settings), the device profile
//                             (--device), the package path, the writable folder and its layout, the
//                             preference store, the Java side (--java), the statics taken from the
//                             settings and the folder (read again here, after both), the Player
//                             when ctx has none, and the mixer recording to --audio-out when one is
//                             given. Throws
//                             std::runtime_error with a message naming the file at fault.
//   RunFrames(ctx)            runs the loop to its limits or to Quit, quits when the limits ended it,
//                             and returns the exit code (Player::Quit's). SIGINT and SIGTERM quit at
//                             the next frame with 128 + the signal number.
// Register from static initialisers of src/app files; all calls are on the main thread.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace CLI { class App; }
namespace kz9::engine { class Player; }

namespace kz9::app {

struct RunOptions {
    std::string package;   // --package: the installed package (a zip)
    std::string data;      // --data: the writable folder
    std::string device;    // --device: a device profile (JSON); empty = defaults
    std::string settings;  // --settings: a build settings file; empty = the built-in defaults
    std::int64_t frames = 0;  // --frames: 0 = no limit
    double seconds = 0;       // --seconds: 0 = no limit
    double fps = -1;          // --fps: <0 = the engine.targetFps setting, 0 = unthrottled
    bool example = false;     // --example: the example scene even when a first scene is registered
    std::string audioOut;     // --audio-out: record the mix to this WAV file; empty = no recording
    bool java = false;        // --java: the Java side (java.classPath) starts on first use
};

class RunContext {
public:
    RunContext();
    ~RunContext();  // closes the mixer, ends the Player, then closes the preference store
    RunContext(const RunContext&) = delete;
    RunContext& operator=(const RunContext&) = delete;

    RunOptions options;
    std::filesystem::path dataDir;      // absolute, after PrepareHost
    std::filesystem::path packagePath;  // absolute, empty without --package
    std::unique_ptr<engine::Player> player;

    engine::Player& Player() const;  // throws std::logic_error before PrepareHost
};

struct RunExtension {
    std::function<void(CLI::App& runCommand)> addOptions;
    std::function<void(RunContext&)> beforeRun;
    std::function<void(RunContext&)> afterRun;
};

void RegisterFirstScene(std::function<void(RunContext&)> build);
void RegisterRunExtension(RunExtension extension);

void PrepareHost(RunContext& ctx);
int RunFrames(RunContext& ctx);

// For `run` itself.
const std::function<void(RunContext&)>& FirstScene();  // empty when none was registered
const std::vector<RunExtension>& RunExtensions();

}  // namespace kz9::app
