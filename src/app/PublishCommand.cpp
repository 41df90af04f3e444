// kz9 publish: writes a content version: <root>/<V>/lua_first.ab (masked scripts) and the root's
// version.txt naming that archive's checksum and the version, so one command publishes an update.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <exception>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>

#include "app/Command.h"
#include "engine/assets/ArchiveMask.h"
#include "engine/assets/ArchiveWriter.h"
#include "engine/assets/Crc32.h"

namespace kz9::app {
namespace {
namespace fs = std::filesystem;

struct PublishArgs {
    std::string root;
    std::string version;
    std::string scripts;
};

// The version names a folder of the content root: one plain path part.
void CheckVersion(const std::string& v) {
    if (v.empty() || v == "." || v == ".." || v.find_first_of("/\\") != std::string::npos ||
        v.find_first_of("\r\n=") != std::string::npos)
        throw std::runtime_error("version '" + v + "' must be one folder name without '/', '=' or line breaks");
}

// The root's version.txt with firstVersion and version replaced (other keys kept, in order).
std::string VersionFile(const fs::path& file, const std::string& firstVersion, const std::string& version) {
    std::string old;
    if (fs::exists(file)) {
        auto bytes = engine::ReadWholeFile(file);
        old.assign(bytes.begin(), bytes.end());
    }
    std::ostringstream out;
    bool wroteFirst = false, wroteVersion = false;
    std::istringstream in(old);
    std::string line;
    auto keyOf = [](const std::string& l) {
        auto eq = l.find('=');
        std::string k = eq == std::string::npos ? "" : l.substr(0, eq);
        k.erase(0, k.find_first_not_of(" \t"));
        k.erase(k.find_last_not_of(" \t\r") + 1);
        return k;
    };
    while (std::getline(in, line)) {
        std::string k = keyOf(line);
        if (k == "firstVersion") {
            if (!wroteFirst) out << "firstVersion=" << firstVersion << "\n";
            wroteFirst = true;
        } else if (k == "version") {
            if (!wroteVersion) out << "version=" << version << "\n";
            wroteVersion = true;
        } else if (!line.empty() && line != "\r") {
            out << line << "\n";
        }
    }
    if (!wroteFirst) out << "firstVersion=" << firstVersion << "\n";
    if (!wroteVersion) out << "version=" << version << "\n";
    return out.str();
}

void Publish(const PublishArgs& a) {
    CheckVersion(a.version);
    engine::ArchiveWriter w;
    if (w.AddScripts(a.scripts) == 0) throw std::runtime_error("no .lua files under " + a.scripts);
    auto masked = engine::MaskArchive(w.ToBytes());
    std::string crc = engine::Crc32Text(masked);
    fs::path root(a.root);
    fs::path archive = root / a.version / "lua_first.ab";
    engine::WriteFileReplacing(archive, masked);
    // The version file goes last: a client never sees a version whose archive is not there yet.
    std::string text = VersionFile(root / "version.txt", crc, a.version);
    engine::WriteFileReplacing(root / "version.txt", std::vector<std::uint8_t>(text.begin(), text.end()));
    std::printf("%s (%zu scripts)\nfirstVersion=%s\nversion=%s\n", archive.string().c_str(), w.size(), crc.c_str(),
                a.version.c_str());
}

CommandRegistrar reg("publish", 42, [](CLI::App& root) {
    auto* cmd = root.add_subcommand("publish", "Publish a content version: <root>/<V>/lua_first.ab and version.txt");
    auto a = std::make_shared<PublishArgs>();
    cmd->add_option("--root", a->root, "Content root (the update root's folder)")->required();
    cmd->add_option("--version", a->version, "Content version (a folder name)")->required();
    cmd->add_option("--scripts", a->scripts, "Script folder")->required()->check(CLI::ExistingDirectory);
    cmd->callback([a] {
        try {
            Publish(*a);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "kz9 publish: %s\n", e.what());
            SetExitCode(1);
        }
    });
});
}  // namespace
}  // namespace kz9::app
