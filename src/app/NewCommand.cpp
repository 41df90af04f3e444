// kz9 new DIR: a game project a team can start from. It boots as it stands:
//
//   DIR/package/        the installed package's assets/: version, define files, loading-screen texts,
//                       background picture and the loading-screen archive built from DIR/loading/
//   DIR/loading/        the loading-screen template (FirstLoadingView.tmpl)
//   DIR/scripts/        the game's Lua scripts; First/FirstLua.lua is the first module the host runs
//   DIR/content/game/   the update root, served by `kz9 serve DIR/content`; check.txt has the
//                       package's entry, `kz9 publish` adds versions
//   DIR/settings.conf   build settings for `kz9 run --settings`: telemetry to `kz9 serve` on loopback
//   DIR/app.zip         the package, packed from DIR/package/
#include <CLI/CLI.hpp>

#include <cstdio>
#include <exception>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/CheckFileEdit.h"
#include "app/Command.h"
#include "engine/assets/ArchiveWriter.h"

namespace kz9::app {
namespace {
namespace fs = std::filesystem;

constexpr const char* kDefaultPackageId = "com.kz9.game";

struct NewArgs {
    std::string dir;
    int port = 8080;
    // The default is a path fixed when the program is built; --examples replaces it on machines
    // where that folder is elsewhere.
    std::string examples = KZ9_EXAMPLES_DIR;
};

// Writes the text as it is, with no line break added: version.txt holds exactly the five
// characters 1.0.0.
void WriteText(const fs::path& file, const std::string& text) {
    engine::WriteFileReplacing(file, std::vector<std::uint8_t>(text.begin(), text.end()));
}

std::string ReadText(const fs::path& file) {
    auto bytes = engine::ReadWholeFile(file);
    return std::string(bytes.begin(), bytes.end());
}

// The search goes on behind the inserted text, so a replacement that contains the searched text is
// not replaced again: "aXbX" with X to XX matches at 1 and then at 4, giving "aXXbXX". The
// searched text must not be empty, as an empty one matches at every position and the loop would
// not end.
std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
    for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
        text.replace(at, from.size(), to);
    return text;
}

// Both values go into "key = value" lines unescaped, so they must be free of line breaks. New
// passes a name that went through BadPackageId, or "game", and a root that went through
// BadUpdateRoot.
std::string GameDefine(const std::string& name, const std::string& updateRoot) {
    return "# Define file of " + name + ": \"key = value\" lines the host reads from the package at every start.\n"
           "# id: the channel id; check.txt entries may also be keyed \"<id>_<package version>\".\n"
           "id = " + name + "\n"
           "# The update root: check.txt and version.txt are here, each content version in a folder below.\n"
           "# Its host has \"cdnres\" in its name, so hosts also try the backup twin \"cdnres-bak\" (both\n"
           "# names resolve to this machine). An empty update_url starts the packaged scripts instead.\n"
           "update_url = " + updateRoot + "\n"
           "# KQWZ switches the host's log on (console and DATA/log/); any other value switches it off.\n"
           "isShowLog = KQWZ\n";
}

const char* kConstDefine =
    "# Constants of this build; keys here override gameDefine.txt. Optional: without this file the\n"
    "# define file's keys stand as they are.\n"
    "loadingNum = 1\n";

// The named delimiter is needed: the script itself contains a parenthesis followed by a quote,
// which would end a plain raw string early.
const char* kFirstLua = R"lua(-- The first module the host runs once the start-up has brought the scripts up to date
-- ("First.FirstLua", from First/FirstLua.lua). From here on the scripts own the game: the host
-- calls the globals below every frame.
local frames = 0

local work = UpdateWork.Instance
work.ProcessPercent = 100
work.InfoTips = "Hello from First/FirstLua.lua, content " .. FirstUtil.ServerVersion
Engine.Debug.Log("game: First/FirstLua.lua runs (package " .. FirstUtil.PackVersion .. ", content " ..
                 FirstUtil.ServerVersion .. ")")

function Update(time, realtime, deltaTime)
    frames = frames + 1
end

function LateUpdate()
end

function OnApplicationQuit()
    Engine.Debug.Log("game: quit after " .. frames .. " frames")
end
)lua";

// Takes the same port as the update root, so one running "kz9 serve" both delivers the content and
// receives the telemetry.
std::string Settings(int port) {
    return "# Build settings for `kz9 run --settings settings.conf`, key by key over the built-in ones.\n"
           "# Telemetry records go to `kz9 serve` on this machine, which prints them; leave the host\n"
           "# empty (\"telemetry.host =\") to post nothing.\n"
           "telemetry.host = 127.0.0.1:" + std::to_string(port) + "\n";
}

std::string ReadMe(const std::string& name, int port) {
    const std::string p = std::to_string(port);
    return "# " + name + "\n\n"
           "Made by `kz9 new`. Publish the scripts, serve the content and boot the package:\n\n"
           "    kz9 publish --root content/game --version 1.0.1 --scripts scripts\n"
           "    kz9 serve content --port " + p + " &\n"
           "    kz9 run --package app.zip --data data --settings settings.conf --seconds 5\n\n"
           "After changing package/ or loading/, pack again:\n\n"
           "    kz9 pack archive loading package/Android/firstui/firstloadingview.ab\n"
           "    kz9 pack package package app.zip\n\n"
           "A changed script is a new content version: `kz9 publish ... --version 1.0.2`.\n"
           "`kz9 check-server --package app.zip` says what a host with this package would do with the server.\n";
}

// Everything that can be checked beforehand is checked before the first folder is made, so a wrong
// target or examples folder leaves the disk untouched. After that nothing is rolled back: a
// failure midway leaves the files made so far, and another run is refused until the folder is
// empty.
void New(const NewArgs& a) {
    const fs::path dir = fs::absolute(a.dir);
    // An existing folder is accepted as long as it is empty; nothing in it could then be
    // overwritten.
    if (fs::exists(dir) && !fs::is_empty(dir)) throw std::runtime_error(dir.string() + " exists and is not empty");
    const fs::path demo = fs::path(a.examples) / "demo";
    for (const char* needed : {"loading/FirstLoadingView.tmpl", "package/Loading/bg_loading.png", "package/Langs/en/FirstLang.txt"})
        if (!fs::exists(demo / needed)) throw std::runtime_error("no " + (demo / needed).string() + " (use --examples DIR)");

    std::string name = dir.filename().string();
    // A path ending in a slash has an empty last part, so "kz9 new mygame/" names the project
    // "game", while "kz9 new mygame" keeps "mygame". The folder itself is the requested one in
    // both cases.
    if (name.empty() || CheckFileEdit::BadPackageId(name)) name = "game";
    // The path /game/ has to match the folder content/game written below, since "kz9 serve" is
    // given content as its root.
    const std::string updateRoot = "http://cdnres.localhost:" + std::to_string(a.port) + "/game/";
    if (auto bad = CheckFileEdit::BadUpdateRoot(updateRoot)) throw std::runtime_error(*bad);

    fs::create_directories(dir);
    const fs::path package = dir / "package";
    WriteText(package / "version.txt", "1.0.0");
    WriteText(package / "gameDefine.txt", GameDefine(name, updateRoot));
    WriteText(package / "ConstDefine.txt", kConstDefine);
    // Puts the project's name where the copied texts mention the demo.
    WriteText(package / "FirstLang.txt",
              ReplaceAll(ReadText(demo / "package/Langs/en/FirstLang.txt"), "the kz9 demo", name));
    // copy_file does not create missing folders, so the target folder has to exist first; the same
    // goes for loading/ below.
    fs::create_directories(package / "Loading");
    fs::copy_file(demo / "package/Loading/bg_loading.png", package / "Loading/bg_loading.png");
    fs::create_directories(dir / "loading");
    fs::copy_file(demo / "loading/FirstLoadingView.tmpl", dir / "loading/FirstLoadingView.tmpl");
    WriteText(dir / "scripts/First/FirstLua.lua", kFirstLua);

    // What `kz9 pack archive loading ...` and `kz9 pack package package app.zip` make.
    fs::create_directories(package / "Android/firstui");
    engine::ArchiveWriter loading;
    loading.AddFolder(dir / "loading");
    // This file lies inside package/, so it must be finished before the zip below collects that
    // folder; otherwise the package would lack its loading screen.
    loading.WriteFile(package / "Android/firstui/firstloadingview.ab");
    engine::ArchiveWriter zip;
    // Takes in package/ as it stands now, so a new package file has to be written above this line.
    // The zip itself goes one level up and so is not packed into itself.
    zip.AddFolder(package, "assets/");
    zip.WriteFile(dir / "app.zip");

    CheckFileEdit check;
    // Keyed by the package id a device reports; `kz9 run` without --device reports this one.
    check.SetEntry(kDefaultPackageId, std::nullopt, std::nullopt);
    // Stays outside the zip: the content folder is what the server delivers, while app.zip is what
    // gets installed.
    WriteText(dir / "content/game/check.txt", check.Text());
    WriteText(dir / "settings.conf", Settings(a.port));
    WriteText(dir / "README.md", ReadMe(name, a.port));

    std::printf("new game project in %s\n", dir.string().c_str());
    std::printf("  package/, loading/  the installed package (packed into app.zip) and its loading screen\n");
    std::printf("  scripts/            First/FirstLua.lua runs first\n");
    std::printf("  content/game/       the update root %s (check.txt entry %s)\n", updateRoot.c_str(),
                kDefaultPackageId);
    std::printf("  settings.conf       telemetry to kz9 serve on 127.0.0.1:%d\n", a.port);
    // These commands use paths relative to the project folder and are repeated in ReadMe, so a
    // change to one belongs in both.
    std::printf("next, in %s:\n", dir.string().c_str());
    std::printf("  kz9 publish --root content/game --version 1.0.1 --scripts scripts\n");
    std::printf("  kz9 serve content --port %d &\n", a.port);
    std::printf("  kz9 run --package app.zip --data data --settings settings.conf --seconds 5\n");
}

CommandRegistrar reg("new", 39, [](CLI::App& root) {
    auto* cmd = root.add_subcommand("new", "Make a game project: package, loading screen, first script, content root");
    auto a = std::make_shared<NewArgs>();
    cmd->add_option("dir", a->dir, "Folder to create (must be missing or empty)")->required();
    // Port 0, which game-server takes as "any free port", is refused here because the number is
    // written into files and must be the one the server really uses.
    cmd->add_option("--port", a->port, "Port of `kz9 serve` that the define and settings files name")
        ->capture_default_str()->check(CLI::Range(1, 65535));
    cmd->add_option("--examples", a->examples, "The examples folder holding demo/ (loading screen, texts)")
        ->check(CLI::ExistingDirectory);
    cmd->callback([a] {
        try {
            New(*a);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "kz9 new: %s\n", e.what());
            SetExitCode(1);
        }
    });
});

}  // namespace
}  // namespace kz9::app
