// kz9 run: prepares the host, builds the first scene and runs the frame loop in real time (or
// unthrottled with --fps 0) until the game quits or the --frames / --seconds limit is reached.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <memory>

#include "app/Command.h"
#include "app/RunContext.h"
#include "app/RunExitCodes.h"
#include "engine/console/Console.h"
#include "engine/core/GameObject.h"
#include "engine/core/Player.h"
#include "engine/core/Routine.h"

namespace kz9::app {
namespace {
using namespace kz9::engine;

// Stands in for the start-up driver until one is registered: shows the loop at work.
class ExampleComponent : public Component {
public:
    void Awake() override { Say("Awake"); }
    void OnEnable() override { Say("OnEnable"); }
    void Start() override {
        Say("Start");
        StartRoutine(Tick());
    }
    void Update() override {
        // The increment sits in the condition so that it happens on every frame, while the line is
        // logged only on the first. OnApplicationQuit reports the total.
        if (++updates_ == 1) Say("Update (first frame)");
    }
    void LateUpdate() override {
        // Relies on LateUpdate following Update within a frame: the counter is still 1 here on the
        // first frame and 2 on the next.
        if (updates_ == 1) Say("LateUpdate (first frame)");
    }
    void OnApplicationQuit() override { Say("OnApplicationQuit after " + std::to_string(updates_) + " updates"); }
    void OnDisable() override { Say("OnDisable"); }
    void OnDestroy() override { Say("OnDestroy"); }

private:
    // An endless coroutine that gives control back to the frame loop at each co_await; without the
    // wait the loop would never let a frame finish.
    Routine Tick() {
        for (int second = 1;; ++second) {
            // Waiting comes before logging, so the line for second 1 appears after one second of
            // game time, not at the start.
            co_await WaitForSeconds{1};
            Say("routine: " + std::to_string(second) + " s of game time, frame " +
                std::to_string(Player::Current().time().frameCount));
        }
    }
    static void Say(const std::string& what) { Console::Info("example: " + what); }
    long long updates_ = 0;
};

int Run(RunContext& ctx) {
    try {
        // Only host preparation is mapped to BadSetup; an exception from the scene, the hooks or
        // the loop leaves this function.
        PrepareHost(ctx);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "kz9 run: %s\n", e.what());
        return RunExit::BadSetup;
    }
    // The --example option wins over a registered scene, and an empty slot leads to the example as
    // well.
    if (auto& first = FirstScene(); first && !ctx.options.example)
        first(ctx);
    else
        GameObject::Create("Example")->AddComponent<ExampleComponent>();
    for (auto& ext : RunExtensions())
        if (ext.beforeRun) ext.beforeRun(ctx);
    // The code is fixed before the afterRun hooks, which still find a live Player but can't change
    // what this function returns.
    int code = RunFrames(ctx);
    for (auto& ext : RunExtensions())
        if (ext.afterRun) ext.afterRun(ctx);
    return code;
}

CommandRegistrar reg("run", 10, [](CLI::App& root) {
    auto ctx = std::make_shared<RunContext>();
    auto* cmd = root.add_subcommand("run", "Run the game: build the first scene and run the frame loop");
    cmd->footer(ExitCodesHelp());
    RunOptions& o = ctx->options;
    cmd->add_option("--package", o.package, "The installed package (zip)")->required()->check(CLI::ExistingFile);
    cmd->add_option("--data", o.data, "The writable folder (created when missing)")->required();
    cmd->add_option("--device", o.device, "A device profile (JSON)")->check(CLI::ExistingFile);
    cmd->add_option("--settings", o.settings, "A build settings file (key = value lines)")->check(CLI::ExistingFile);
    auto* frames = cmd->add_option("--frames", o.frames, "Stop after N frames")->check(CLI::PositiveNumber);
    auto* seconds = cmd->add_option("--seconds", o.seconds, "Stop after S seconds")->check(CLI::PositiveNumber);
    // Giving both limits is a parse error; giving neither leaves both at 0, which means the run
    // lasts until the game quits.
    frames->excludes(seconds);
    cmd->add_option("--fps", o.fps, "Target frame rate; 0 runs unthrottled (default: engine.targetFps)")
        ->check(CLI::NonNegativeNumber);
    cmd->add_option("--audio-out", o.audioOut, "Record the mix to FILE.wav (mixed without a sound device)");
    cmd->add_flag("--example", o.example, "Run a small example scene that logs its life moments, not the game");
    cmd->add_flag("--java", o.java, "Start the Java side (the jar of java.classPath) on first use");
    // Extensions must be registered before this command is built, or their options would be
    // missing from it.
    for (auto& ext : RunExtensions())
        if (ext.addOptions) ext.addOptions(*cmd);
    cmd->callback([ctx] {
        SetExitCode(Run(*ctx));
        // The callback shares ownership of ctx, which therefore lives as long as the command.
        // Resetting here ends the Player right after the run; after a failed preparation it may be
        // null, and the reset does nothing.
        ctx->player.reset();
    });
});

}  // namespace
}  // namespace kz9::app
