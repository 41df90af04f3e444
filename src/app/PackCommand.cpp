// kz9 pack scripts|archive|package|bank|clips: builds script archives, asset archives, the installed
// package, sound banks and clip archives.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <memory>
#include <string>

#include "app/Command.h"
#include "engine/assets/ArchiveMask.h"
#include "engine/assets/ArchiveWriter.h"
#include "engine/animation/AnimationClip.h"
#include "engine/animation/ClipFile.h"
#include "engine/audio/SoundBank.h"

namespace kz9::app {
namespace {
using engine::ArchiveWriter;

// One instance serves all five subcommands: their options are bound to the same fields, and since
// exactly one subcommand runs per command line, they don't overwrite each other.
struct PackArgs {
    std::string dir;
    std::string out;
    // Only "scripts" registers a flag for this, so it stays false for the other four.
    bool mask = false;
};

// Runs a tool body, turning its failure into a message and exit code 1.
template <class F>
void Guarded(const char* what, F&& body) {
    try {
        // A body prints its success line as its last step, so a throw anywhere before that leaves
        // only the error line. Exceptions not derived from std::exception pass through.
        body();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "kz9 %s: %s\n", what, e.what());
        SetExitCode(1);
    }
}

void PackScripts(const PackArgs& a) {
    ArchiveWriter w;
    std::size_t n = w.AddScripts(a.dir);
    // Checked before the output is touched, so a wrong folder leaves an earlier archive at the
    // output path as it was.
    if (n == 0) throw std::runtime_error("no .lua files under " + a.dir);
    auto bytes = w.ToBytes();
    // The mask is applied to the serialized archive as a whole, so it has to come after ToBytes
    // and before the write.
    if (a.mask) bytes = engine::MaskArchive(bytes);
    engine::WriteFileReplacing(a.out, bytes);
    std::printf("%s: %zu scripts%s\n", a.out.c_str(), n, a.mask ? ", masked" : "");
}

void PackArchive(const PackArgs& a) {
    ArchiveWriter w;
    w.AddFolder(a.dir);
    w.WriteFile(a.out);
    std::printf("%s: %zu assets\n", a.out.c_str(), w.size());
}

void PackPackage(const PackArgs& a) {
    // The folder is the package's assets folder: platform archives belong in its Android/ folder.
    ArchiveWriter w;
    // The prefix goes in front of each relative path: Android/x.ab in the folder is stored as
    // assets/Android/x.ab.
    w.AddFolder(a.dir, "assets/");
    w.WriteFile(a.out);
    std::printf("%s: %zu files\n", a.out.c_str(), w.size());
}

void PackBankFolder(const PackArgs& a) {
    auto bytes = engine::PackBank(a.dir);
    engine::WriteFileReplacing(a.out, bytes);
    // The event count comes from loading the packed bytes back as a bank, not from the folder, so
    // it reports what a reader of the file would get.
    auto bank = engine::SoundBank::FromBytes(bytes, "", a.out);
    std::printf("%s: %zu events\n", a.out.c_str(), bank->events().size());
}

// Every .anim file under the folder, read (a broken one stops the pack with its file and line) and
// stored in its written form under its relative path.
void PackClips(const PackArgs& a) {
    namespace fs = std::filesystem;
    // Clips collect in memory and the file is written after the loop, so a clip that fails to
    // parse leaves the output path untouched.
    ArchiveWriter w;
    std::size_t n = 0;
    for (auto& e : fs::recursive_directory_iterator(a.dir)) {
        // The comparison is case-sensitive: walk.anim is taken, walk.ANIM is skipped without a
        // message.
        if (!e.is_regular_file() || e.path().extension() != ".anim") continue;
        // With folder clips, the file clips/hero/run.anim becomes hero/run.anim, with forward
        // slashes on every platform. Keeping the subfolder separates it from enemy/run.anim, whose
        // stem is also "run".
        std::string rel = fs::relative(e.path(), a.dir).generic_string();
        std::ifstream in(e.path(), std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        auto clip = engine::ClipFile::Parse(text.str(), e.path().stem().string(), rel);
        std::string written = engine::ClipFile::Write(*clip);
        w.Add(rel, std::vector<std::uint8_t>(written.begin(), written.end()));
        ++n;
    }
    if (n == 0) throw std::runtime_error("no .anim files under " + a.dir);
    w.WriteFile(a.out);
    std::printf("%s: %zu clips\n", a.out.c_str(), n);
}

CommandRegistrar reg("pack", 40, [](CLI::App& root) {
    auto* pack = root.add_subcommand("pack", "Build script archives, asset archives and packages");
    // Demands exactly one subcommand; a bare "kz9 pack" is a command-line error.
    pack->require_subcommand(1);
    // The options keep references to these fields and the callbacks run after this lambda has
    // returned, so each callback holds a shared copy of the pointer to keep them alive.
    auto args = std::make_shared<PackArgs>();

    auto* scripts = pack->add_subcommand("scripts", "Every .lua file under <dir> as a text asset named like First.FirstLua");
    // CLI11 tests the folder while parsing, so a missing one is rejected before the callback and
    // never reaches Guarded.
    scripts->add_option("dir", args->dir, "Script folder")->required()->check(CLI::ExistingDirectory);
    scripts->add_option("out", args->out, "Archive to write (.ab)")->required();
    scripts->add_flag("--mask", args->mask, "Write a masked script archive (random seed + archive, masked)");
    // The outer lambda copies the pointer because it runs later; the inner one may capture by
    // reference because Guarded calls it before returning.
    scripts->callback([args] { Guarded("pack scripts", [&] { PackScripts(*args); }); });

    auto* archive = pack->add_subcommand("archive", "Every file under <dir> as an asset (kind by extension)");
    archive->add_option("dir", args->dir, "Asset folder")->required()->check(CLI::ExistingDirectory);
    archive->add_option("out", args->out, "Archive to write (.ab)")->required();
    archive->callback([args] { Guarded("pack archive", [&] { PackArchive(*args); }); });

    auto* package = pack->add_subcommand("package", "The installed package: <dir> becomes assets/ of the zip");
    package->add_option("dir", args->dir, "The package's assets folder (platform archives in Android/)")
        ->required()->check(CLI::ExistingDirectory);
    package->add_option("out", args->out, "Package to write (.zip)")->required();
    package->callback([args] { Guarded("pack package", [&] { PackPackage(*args); }); });

    auto* bank = pack->add_subcommand("bank", "A sound bank: <dir>/bank.json and the sound files it names");
    // The check covers only the folder itself; its contents are first looked at when the callback
    // runs.
    bank->add_option("dir", args->dir, "Bank folder (bank.json and WAV, FLAC or Ogg Vorbis files)")
        ->required()->check(CLI::ExistingDirectory);
    bank->add_option("out", args->out, "Bank to write (.bank)")->required();
    bank->callback([args] { Guarded("pack bank", [&] { PackBankFolder(*args); }); });

    auto* clips = pack->add_subcommand("clips", "Every .anim clip file under <dir>, checked, as a text asset");
    clips->add_option("dir", args->dir, "Clip folder")->required()->check(CLI::ExistingDirectory);
    clips->add_option("out", args->out, "Archive to write (.ab)")->required();
    clips->callback([args] { Guarded("pack clips", [&] { PackClips(*args); }); });
});
}  // namespace
}  // namespace kz9::app
