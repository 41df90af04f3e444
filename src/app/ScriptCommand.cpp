// kz9 script FILE: runs a Lua file as the first script of a Lua host with every export, ticking
// frames paced as `kz9 run` paces them (--fps 0: unthrottled) until the script quits the app or N
// frames pass. A script error prints its message and traceback and ends the run with exit code 1.
#include <CLI/CLI.hpp>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "app/Command.h"
#include "app/RunContext.h"
#include "engine/assets/Asset.h"
#include "engine/console/Console.h"
#include "engine/core/BuildSettings.h"
#include "engine/core/GameObject.h"
#include "engine/core/Player.h"
#include "scripting/AndroidActionHandler.h"
#include "scripting/MainLua.h"

namespace kz9::app {
namespace {
namespace fs = std::filesystem;

struct Options {
    std::string file;
    long long frames = 0;
    double fps = -1;  // <0: the engine.targetFps setting, 0: unthrottled
    std::string data;
    std::string settings;
    bool java = false;
};

std::atomic<bool> g_failed{false};

void WatchExceptions(const engine::ConsoleLine& line, void*) {
    if (line.channel == engine::LogChannel::Exception) g_failed = true;
}

std::shared_ptr<engine::TextAsset> ReadAsset(const fs::path& p, const std::string& name) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    std::string s = ss.str();
    return std::make_shared<engine::TextAsset>(name, std::vector<std::uint8_t>(s.begin(), s.end()));
}

// The other .lua files beside the script, so that `require 'dir.mod'` finds dir/mod.lua.
void AddSiblingModules(const fs::path& dir, const fs::path& script) {
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        if (!it->is_regular_file() || it->path().extension() != ".lua") continue;
        if (fs::equivalent(it->path(), script, ec)) continue;
        fs::path rel = fs::relative(it->path(), dir, ec).replace_extension();
        std::string name = rel.generic_string();
        for (char& c : name)
            if (c == '/') c = '.';
        MainLua::LuaDic.emplace(name, ReadAsset(it->path(), name));
    }
}

int Run(const Options& o) {
    fs::path script = o.file;
    if (!fs::is_regular_file(script)) {
        std::fprintf(stderr, "kz9 script: no such file: %s\n", o.file.c_str());
        return 2;
    }
    auto owned = std::make_unique<RunContext>();
    RunContext& ctx = *owned;
    fs::path temp;
    ctx.options.data = o.data;
    if (o.data.empty()) {
        temp = fs::temp_directory_path() / ("kz9-script-" + std::to_string(::getpid()));
        ctx.options.data = temp.string();
    }
    ctx.options.frames = o.frames;
    ctx.options.fps = o.fps;
    ctx.options.settings = o.settings;
    ctx.options.java = o.java;
    try {
        PrepareHost(ctx);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "kz9 script: %s\n", e.what());
        return 2;
    }
    engine::Player& player = ctx.Player();
    const double fps = o.fps >= 0 ? o.fps : engine::BuildSettings::GetDouble("engine.targetFps");
    if (fps <= 0) player.set_fixedFrameTime(1.0 / 60);  // unthrottled, with the game time of a 60 fps run

    // The first module runs the file under its own path, so tracebacks name the file and line.
    std::string first = "First.FirstLua", stub = "return dofile([==[" + script.string() + "]==])";
    MainLua::LuaDic[first] = std::make_shared<engine::TextAsset>(first, std::vector<std::uint8_t>(stub.begin(), stub.end()));
    AddSiblingModules(script.has_parent_path() ? script.parent_path() : fs::path("."), script);

    int sink = engine::Console::AddSink(&WatchExceptions, nullptr);
    // The game's activity answers to the start-up object, which the game run has and a script lacks.
    if (o.java) engine::GameObject::Create("UpdateWork")->AddComponent<AndroidActionHandler>();
    engine::GameObject::Create("MainLua")->AddComponent<MainLua>();
    // A script error ends the run after its frame.
    int stopOnError = player.AddEndOfFrame([&player] {
        if (g_failed) player.Quit(0);
    });
    if (!g_failed) player.Run(o.frames, 0, fps);
    player.RemoveEndOfFrame(stopOnError);
    if (!player.quitRequested()) player.Quit(0);  // the frame limit ended the run: the app quits all the same
    int code = player.exitCode();
    owned.reset();  // destroys the host (and its Lua state) while the sink still listens
    engine::Console::RemoveSink(sink);
    if (g_failed) code = 1;
    std::error_code ec;
    if (!temp.empty()) fs::remove_all(temp, ec);
    return code;
}

CommandRegistrar reg("script", 50, [](CLI::App& root) {
    static Options o;
    auto* cmd = root.add_subcommand("script", "Run a Lua file in the Lua host with every export, ticking frames");
    cmd->add_option("file", o.file, "The Lua file (its folder's other .lua files can be required)")->required();
    cmd->add_option("--frames", o.frames, "Stop after this many frames (default: until the script quits)");
    cmd->add_option("--fps", o.fps, "Target frame rate; 0 runs unthrottled (default: engine.targetFps)")
        ->check(CLI::NonNegativeNumber);
    cmd->add_option("--data", o.data, "Writable folder (default: a temporary one, removed afterwards)");
    cmd->add_option("--settings", o.settings, "Settings file overriding the build settings key by key");
    cmd->add_flag("--java", o.java, "Start the Java side (the jar of java.classPath) on first use");
    cmd->callback([] { SetExitCode(Run(o)); });
});

}  // namespace
}  // namespace kz9::app
