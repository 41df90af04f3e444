// kz9 publish: writes a content version: <root>/<V>/lua_first.ab (masked scripts), this package's
// entry in the root's check.txt, and the root's version.txt naming that archive's checksum and the
// version, so one command publishes an update. A publish that would leave hosts with a server they
// misread, or with two different archives under one version, is refused before anything is written.
// With --sign, version.txt.sig beside version.txt signs the version file and the archive.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/CheckFileEdit.h"
#include "app/Command.h"
#include "engine/assets/ArchiveMask.h"
#include "engine/assets/ArchiveWriter.h"
#include "engine/assets/Crc32.h"
#include "startup/ContentSignature.h"

namespace kz9::app {
namespace {
namespace fs = std::filesystem;

struct PublishArgs {
    std::string root;
    std::string version;
    std::string scripts;
    std::string packageId = "com.kz9.game";
    std::optional<std::string> updateUrl;
    std::optional<std::string> serverList;
    bool multiLanguage = false;
    std::vector<std::string> signKeys;  // private key files
};

using Bytes = std::vector<std::uint8_t>;

// The version names a folder of the content root: one plain path part. Hosts put it into roots
// that they format with a {0} time stamp, so braces would break their URLs.
void CheckVersion(const std::string& v) {
    if (v.empty() || v == "." || v == ".." || v.find_first_of("/\\") != std::string::npos ||
        v.find_first_of("\r\n={}") != std::string::npos)
        throw std::runtime_error("version '" + v + "' must be one folder name without '/', '=', braces or line breaks");
    if (v.find("html") != std::string::npos || v.find("HTML") != std::string::npos)
        throw std::runtime_error("version '" + v + "' contains \"html\": hosts take such a version file for a web page");
}

std::string ReadText(const fs::path& file) {
    if (!fs::exists(file)) return {};
    auto bytes = engine::ReadWholeFile(file);
    return std::string(bytes.begin(), bytes.end());
}

// The archive already published under this version, unmasked; nothing when there is none.
std::optional<Bytes> PublishedArchive(const fs::path& file) {
    if (!fs::exists(file)) return std::nullopt;
    auto bytes = engine::ReadWholeFile(file);
    if (!engine::MaskData(bytes)) return Bytes{};
    return Bytes(bytes.begin() + engine::kMaskSeedSize, bytes.end());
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
    if (auto bad = CheckFileEdit::BadPackageId(a.packageId)) throw std::runtime_error(*bad);
    if (a.updateUrl)
        if (auto bad = CheckFileEdit::BadUpdateRoot(*a.updateUrl)) throw std::runtime_error(*bad);
    if (a.serverList)
        if (auto bad = CheckFileEdit::BadServerList(*a.serverList)) throw std::runtime_error(*bad);

    engine::ArchiveWriter w;
    if (w.AddScripts(a.scripts) == 0) throw std::runtime_error("no .lua files under " + a.scripts);
    const Bytes plain = w.ToBytes();
    const fs::path root(a.root);
    // Multi-language packages fetch files without a per-language copy from "<V>/cn/".
    const fs::path archive = root / a.version / (a.multiLanguage ? "cn/lua_first.ab" : "lua_first.ab");

    // One version, one archive: hosts and caches that have the old one must not get another under
    // the same name. The same scripts again keep the published file as it is.
    std::optional<Bytes> published = PublishedArchive(archive);
    if (published && *published != plain)
        throw std::runtime_error(archive.string() + " already holds other scripts for version " + a.version +
                                 "; publish the change as a new version");

    CheckFileEdit check(ReadText(root / "check.txt"));
    check.SetEntry(a.packageId, a.updateUrl, a.serverList);
    auto problems = check.Problems(a.packageId);
    const std::string oldVersionText = ReadText(root / "version.txt");
    if (oldVersionText.find("html") != std::string::npos || oldVersionText.find("HTML") != std::string::npos)
        problems.push_back((root / "version.txt").string() +
                           " contains \"html\": hosts take it for a web page (remove that line)");
    if (!problems.empty()) {
        std::string text = "refused, nothing was written:";
        for (const auto& p : problems) text += "\n  " + p;
        throw std::runtime_error(text);
    }

    // Keys are read before anything is written, so that a bad key file changes nothing.
    std::vector<std::string> keys;
    for (const auto& file : a.signKeys) {
        auto bytes = engine::ReadWholeFile(file);
        keys.emplace_back(bytes.begin(), bytes.end());
        ContentSignature::PublicKeyOf(keys.back());
    }

    Bytes masked = published ? engine::ReadWholeFile(archive) : engine::MaskArchive(plain);
    const std::string crc = engine::Crc32Text(masked);
    if (!published) engine::WriteFileReplacing(archive, masked);
    const std::string checkText = check.Text();
    engine::WriteFileReplacing(root / "check.txt", Bytes(checkText.begin(), checkText.end()));
    // The version file goes last: a client never sees a version whose archive is not there yet.
    std::string text = VersionFile(root / "version.txt", crc, a.version);
    // The signature goes before the version file it signs; an unsigned publish drops an old one,
    // which no longer signs anything.
    const fs::path sigFile = root / ContentSignature::FileName;
    std::string signedBy;
    if (!keys.empty()) {
        std::vector<ContentSignature::Signature> signatures;
        const std::string message = ContentSignature::Message(text, masked);
        for (const auto& key : keys) {
            signatures.push_back(ContentSignature::Sign(key, message));
            signedBy += "\n" + sigFile.string() + ": signed by public key " +
                        ContentSignature::KeyText(ContentSignature::PublicKeyOf(key));
        }
        const std::string sigText = ContentSignature::FileText(signatures);
        engine::WriteFileReplacing(sigFile, Bytes(sigText.begin(), sigText.end()));
    } else if (fs::remove(sigFile)) {
        signedBy = "\n" + sigFile.string() + ": removed (this publish is not signed)";
    }
    engine::WriteFileReplacing(root / "version.txt", Bytes(text.begin(), text.end()));
    std::printf("%s (%zu scripts%s)\n%s: entry for %s\n%s: firstVersion=%s version=%s%s\n", archive.string().c_str(),
                w.size(), published ? ", already published" : "", (root / "check.txt").string().c_str(),
                a.packageId.c_str(), (root / "version.txt").string().c_str(), crc.c_str(), a.version.c_str(),
                signedBy.c_str());
}

CommandRegistrar reg("publish", 42, [](CLI::App& root) {
    auto* cmd = root.add_subcommand("publish", "Publish a content version: <root>/<V>/lua_first.ab, check.txt, version.txt");
    auto a = std::make_shared<PublishArgs>();
    cmd->add_option("--root", a->root, "Content root (the update root's folder)")->required();
    cmd->add_option("--version", a->version, "Content version (a folder name)")->required();
    cmd->add_option("--scripts", a->scripts, "Script folder")->required()->check(CLI::ExistingDirectory);
    cmd->add_option("--package-id", a->packageId, "The check.txt entry's key: the device's package id")
        ->capture_default_str();
    cmd->add_option("--update-url", a->updateUrl, "Update root the entry gives hosts (a URL ending in /)");
    cmd->add_option("--server-list", a->serverList, "Server list URL the entry gives hosts");
    cmd->add_option("--sign", a->signKeys,
                    "Private key file (kz9 keygen) that signs version.txt and the archive into version.txt.sig; "
                    "give it twice to sign with an old and a new key while keys are rotated")
        ->check(CLI::ExistingFile);
    cmd->add_flag("--multi-language", a->multiLanguage, "A multi-language package: the archive goes to <V>/cn/");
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
