/*
 * Builds what a demo run needs on disk: an installed package, a signed content tree and the
 * settings and device files that join them. DemoPaths fixes where everything lies, and the small
 * archive builders feed both the package and the content tree. PublishDemoContent writes the
 * versioned content once and leaves it alone afterwards, while WriteDemoRunFiles runs each time
 * because its files carry port numbers, so the servers must have their ports before it is called.
 * Both take the key from DemoContentKey, which is why the public key in the settings fits the
 * signature in the tree.
 */
#include "app/DemoBuild.h"

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "app/KeyFile.h"
#include "engine/assets/ArchiveMask.h"
#include "engine/assets/ArchiveWriter.h"
#include "engine/assets/Crc32.h"
#include "engine/audio/SoundBank.h"
#include "startup/ContentSignature.h"

namespace kz9::app {
namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

namespace {

constexpr const char* kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr const char* kPackageId = "com.kz9.demo";

Bytes ToBytes(const std::string& s) { return Bytes(s.begin(), s.end()); }

// Opened in binary mode so the bytes arrive exactly as stored, without line-end conversion. A file
// that cannot be opened throws, so an empty result means an empty file.
std::string ReadText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + file.string());
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteText(const fs::path& file, const std::string& text) { engine::WriteFileReplacing(file, ToBytes(text)); }

// Goes on behind the inserted text, so a replacement that contains the mark is not replaced again.
// `from` must not be empty.
std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
    for (std::size_t pos = 0; (pos = text.find(from, pos)) != std::string::npos; pos += to.size())
        text.replace(pos, from.size(), to);
    return text;
}

// The "cdnres" in the name is needed: the backup address is made by turning it into "cdnres-bak",
// which gives cdnres-bak.localhost on the same port.
std::string ContentHost(const DemoPorts& ports) { return "http://cdnres.localhost:" + std::to_string(ports.content); }

// The game scripts with a module that names their content version, masked like `pack scripts --mask`.
Bytes ScriptArchive(const fs::path& examples, const std::string& version) {
    engine::ArchiveWriter w;
    // Zero scripts almost surely means a wrong examples folder; stopping here is clearer than a
    // host that boots into an empty archive.
    if (w.AddScripts(examples / "demo" / "scripts") == 0) throw std::runtime_error("no demo scripts found");
    // This module makes the archives of two versions differ even though the other scripts are the
    // same, so their checksums differ too and an update has something to fetch.
    w.Add("Demo.Version.lua", ToBytes("-- Content version of this script archive.\nreturn \"" + version + "\"\n"));
    return engine::MaskArchive(w.ToBytes());
}

// Left unmasked, unlike the script archive.
Bytes LoadingArchive(const fs::path& examples) {
    engine::ArchiveWriter w;
    w.AddFile("FirstLoadingView.tmpl", examples / "demo" / "loading" / "FirstLoadingView.tmpl");
    return w.ToBytes();
}

Bytes FontArchive() {
    if (!fs::exists(kFont)) throw std::runtime_error(std::string("the demo's font is missing: ") + kFont);
    engine::ArchiveWriter w;
    w.AddFile("gamefont.ttf", kFont);
    return w.ToBytes();
}

Bytes ExtraArchive(const fs::path& examples) {
    engine::ArchiveWriter w;
    w.AddFolder(examples / "demo" / "extra");
    return w.ToBytes();
}

void BuildPackage(const fs::path& examples, const DemoPaths& paths, const DemoPorts& ports) {
    const fs::path source = examples / "demo" / "package";
    engine::ArchiveWriter w;
    for (const auto& e : fs::recursive_directory_iterator(source)) {
        // Files ending in ".in" are templates: gameDefine.txt.in must not be packed as it stands,
        // because its filled-in text is added under the final name below.
        if (!e.is_regular_file() || e.path().extension() == ".in") continue;
        // The path is taken relative to the source folder and written with forward slashes, so
        // "package/a/b.txt" is stored as "assets/a/b.txt" on any platform.
        w.AddFile("assets/" + fs::relative(e.path(), source).generic_string(), e.path());
    }
    std::string define = ReadText(source / "gameDefine.txt.in");
    define = ReplaceAll(define, "@CONTENT_PORT@", std::to_string(ports.content));
    define = ReplaceAll(define, "@TELEMETRY_PORT@", std::to_string(ports.telemetry));
    w.Add("assets/gameDefine.txt", ToBytes(define));
    // The package carries the older content version's first scripts.
    Bytes scripts = ScriptArchive(examples, kDemoPackVersion);
    // The checksum is taken before the next line moves the scripts away; swapped, it would
    // describe an empty buffer.
    w.Add("assets/firstVersion.txt", ToBytes(engine::Crc32Text(scripts)));
    w.Add("assets/lua_first.ab", std::move(scripts));
    w.Add("assets/Android/firstui/firstloadingview.ab", LoadingArchive(examples));
    w.Add("assets/Android/lib/ttffont/gamefont.ab", FontArchive());
    w.Add("assets/Banks/UI.bank", engine::PackBank(examples / "demo" / "sounds" / "UI"));
    w.WriteFile(paths.package);
}

}  // namespace

// Members are initialised in the order the header declares them, and later ones build on `dir` and
// `content`, so those two must stay ahead. Making `dir` absolute first keeps the other paths valid
// if the working folder changes.
DemoPaths::DemoPaths(const fs::path& d)
    : dir(fs::absolute(d)),
      package(dir / "app.zip"),
      content(dir / "content"),
      updateRoot(content / "kz9demo"),
      data(dir / "data"),
      settings(dir / "settings.conf"),
      device(dir / "device.json"),
      contentKey(dir / "keys" / "content.key") {}

// The first call makes the key and later ones read the same file. Key and published content belong
// together: if only the key were removed, a new one would be made while the old signature stayed,
// and the two would no longer fit.
std::string DemoContentKey(const DemoPaths& paths) {
    if (!fs::exists(paths.contentKey)) {
        fs::create_directories(paths.contentKey.parent_path());
        WriteNewPrivateKeyFile(paths.contentKey.string(), ContentSignature::Generate().privatePem);
    }
    return ReadText(paths.contentKey);
}

bool PublishDemoContent(const fs::path& examples, const DemoPaths& paths) {
    const fs::path versionFile = paths.updateRoot / "version.txt";
    // version.txt doubles as the mark of a finished publish. Since it is written last, a run that
    // broke off earlier leaves no mark and the next one writes everything again.
    if (fs::exists(versionFile)) return false;
    // Multi-language package: files without a per-language copy live under "<V>/cn/".
    const fs::path root = paths.updateRoot / kDemoServerVersion / "cn";
    Bytes scripts = ScriptArchive(examples, kDemoServerVersion);
    std::string firstVersion = engine::Crc32Text(scripts);
    engine::WriteFileReplacing(root / "lua_first.ab", scripts);
    Bytes extra = ExtraArchive(examples);
    std::string extraName = "demo/extra.ab";
    engine::WriteFileReplacing(root / extraName, extra);
    // One line for each file, as name;checksum;size. Both values come from the same buffer that
    // was just written, so the list cannot drift from the archive.
    WriteText(root / "files.txt", extraName + ";" + engine::Crc32Text(extra) + ";" + std::to_string(extra.size()) + "\n");
    // The signature and then the version file go last, as `kz9 publish` does: no client sees a
    // version before its files.
    const std::string versionText = std::string("firstVersion=") + firstVersion + "\nversion=" + kDemoServerVersion + "\n";
    // Signs the very text that goes into version.txt below, together with the masked scripts.
    // Changing either after this point, even by a line break, would break the signature.
    WriteText(paths.updateRoot / ContentSignature::FileName,
              ContentSignature::FileText(
                  {ContentSignature::Sign(DemoContentKey(paths), ContentSignature::Message(versionText, scripts))}));
    WriteText(versionFile, versionText);
    return true;
}

void WriteDemoRunFiles(const fs::path& examples, const DemoPaths& paths, const DemoPorts& ports) {
    fs::create_directories(paths.updateRoot);
    // Ends in "/" because file names are joined straight onto it.
    const std::string root = ContentHost(ports) + "/kz9demo/";
    // This package's entry names its update root and server list; the review flag is 0.
    WriteText(paths.updateRoot / "check.txt",
              std::string(kPackageId) + ";" + root + ";" + root + "serverlist.txt\n" +
                  "kz9demo_" + kDemoPackVersion + ";;;0;0;5\n" + "ctr,demo,1\n");
    WriteText(paths.updateRoot / "serverlist.txt", "127.0.0.1:" + std::to_string(ports.game) + "\n");
    BuildPackage(examples, paths, ports);
    // The public key is worked out from the folder's private key on each run rather than stored a
    // second time.
    WriteText(paths.settings, "# Settings of this demo run: telemetry goes to the loopback sink; the host runs\n"
                              "# only first scripts signed with this folder's content key.\n"
                              "telemetry.host = 127.0.0.1:" + std::to_string(ports.telemetry) + "\n" +
                              "startup.contentPublicKey = " +
                              ContentSignature::KeyText(ContentSignature::PublicKeyOf(DemoContentKey(paths))) + "\n");
    // The JSON is put together by hand without escaping, so the constants placed in it must stay
    // free of quotes and backslashes.
    WriteText(paths.device, std::string("{\n  \"deviceId\": \"kz9-demo-device-0001\",\n  \"model\": \"kz9 demo desktop\",\n") +
                                "  \"os\": \"Android OS 13 / API-33\",\n  \"language\": \"English\",\n" +
                                "  \"reachability\": \"local\",\n  \"screenWidth\": 1080,\n  \"screenHeight\": 2400,\n" +
                                "  \"packageId\": \"" + kPackageId + "\"\n}\n");
}

}  // namespace kz9::app
