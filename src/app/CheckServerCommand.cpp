// kz9 check-server URL: asks a content server what the start-up asks it (check.txt, version.txt,
// lua_first.ab), with the host's own parsers and the same root, backup-host and checksum rules,
// and says in plain words what a host with this package would do. Exits 0 when a host would boot,
// else with the code `kz9 run` would end with. With trusted keys (signed content) it also checks
// version.txt.sig as such a host would.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/Command.h"
#include "app/RunExitCodes.h"
#include "engine/assets/ArchiveMask.h"
#include "engine/assets/AssetArchive.h"
#include "engine/assets/Crc32.h"
#include "engine/core/BuildSettings.h"
#include "engine/web/PackageReader.h"
#include "engine/web/WebRequest.h"
#include "startup/CheckFile.h"
#include "base/CompositeFormat.h"
#include "startup/ContentSignature.h"
#include "startup/FirstResource.h"
#include "startup/FirstUtil.h"
#include "startup/GameDefine.h"
#include "startup/UpdateWork.h"
#include "startup/VersionFile.h"
#include "telemetry/FirstRecordMsg.h"

namespace kz9::app {
namespace {

// One instance is filled by the option parser and handed to Check by value, so ReadPackage may
// overwrite fields with the package's own facts without touching the parser's copy.
struct CheckArgs {
    std::string url;
    std::string package;  // an installed package: its version, id and update_url
    std::string packageId = "com.kz9.game";
    std::string packageVersion = "1.0.0";
    std::string apkId;
    std::string deviceId;
    bool multiLanguage = false;
    double timeout = 20;
    std::optional<std::string> publicKeys;  // default: this build's startup.contentPublicKey
};

std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
    for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
        text.replace(at, from.size(), to);
    return text;
}

// Matches the two spellings anywhere in the text, so a plain entry whose URL holds "html" counts
// as a web page too, while "Html" does not.
bool HasHtml(const std::string& s) { return s.find("html") != std::string::npos || s.find("HTML") != std::string::npos; }

// The outcome of one request: `body` is filled only when `ok` is set and `why` only when it is
// not. `url` is set either way, so messages can name the address that was really asked.
struct Fetched {
    std::string url;
    bool ok = false;
    std::string why;  // when not ok
    std::vector<std::uint8_t> body;
    std::string Text() const { return std::string(body.begin(), body.end()); }
};

// A root's file as hosts ask for it: the root formatted with a time stamp for {0}.
Fetched Get(const std::string& root, const std::string& file, double timeout) {
    Fetched f;
    // Only the root goes through the formatter; the file name is joined on afterwards, so the root
    // must already end in "/".
    f.url = CompositeFormat(root, {UpdateWork::TimeStamp()}) + file;
    auto rq = engine::WebRequest::Get(f.url);
    rq->set_timeout(timeout);
    // Blocks until the request has finished, which lets Check read as a plain sequence of steps. A
    // server that does not answer is bounded by the time-out set above.
    rq->Send();
    while (!rq->IsDone()) engine::WebRequest::PumpAll(20);
    f.ok = rq->succeeded();
    if (f.ok) f.body = rq->TakeData();
    else f.why = rq->error().empty() ? engine::ToString(rq->failure()) : rq->error();
    // Comes last because the body and the error text are taken from the request first.
    rq->Dispose();
    return f;
}

// Prints the report in two columns: labels are padded to 14 characters and Note indents by the
// same 14, so a change to one width needs the other changed too.
class Report {
public:
    void Line(const std::string& label, const std::string& text) { std::printf("%-14s%s\n", label.c_str(), text.c_str()); }
    void Note(const std::string& text) { std::printf("              %s\n", text.c_str()); }
    // Hands `code` back so that Check can print the verdict and leave in one `return
    // out.Stop(...)`.
    int Stop(int code, const std::string& what) {
        std::printf("a host would stop: %s\n(kz9 run would exit %d)\n", what.c_str(), code);
        return code;
    }
};

// The package's own facts, read as the start-up reads them: version.txt, then the define files.
void ReadPackage(CheckArgs& a) {
    // A missing entry and an empty one both give an empty text; the reason is dropped. Callers
    // that need the entry must test for empty themselves, as is done for version.txt below.
    auto entry = [&a](const std::string& name) {
        std::string why;
        auto bytes = engine::ReadPackageEntry({a.package, "assets/" + name}, &why);
        return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
    };
    // The package wins over --package-version, and further down over --id as well, even when its
    // define files leave the id empty.
    a.packageVersion = entry("version.txt");
    if (a.packageVersion.empty()) throw std::runtime_error(a.package + " has no assets/version.txt");
    // The id is passed through a static of FirstUtil, so old values are cleared before the define
    // files are applied and the id is read back only after both.
    FirstUtil::ResetStatics();
    std::optional<std::string> updateUrl;
    // The order decides: when both files name an update URL, the one in ConstDefine.txt replaces
    // the one from gameDefine.txt. A file that names none leaves the earlier value alone.
    for (const char* define : {"gameDefine.txt", "ConstDefine.txt"})
        if (auto r = GameDefine::Apply(entry(define)); r.updateUrl) updateUrl = r.updateUrl;
    a.apkId = FirstUtil::ApkId;
    // A URL from the command line is kept, so a package can be tried against another server than
    // its own.
    if (a.url.empty()) a.url = updateUrl.value_or("");
    if (a.url.empty()) throw std::runtime_error(a.package + " names no update_url: it starts its packaged scripts");
}

// Walks through the start-up's requests in order and returns at the first one that would stop a
// host, so each later step may rely on the earlier ones having passed. Setup mistakes such as a
// bad key or no URL are thrown instead, and the command's callback turns them into the BadSetup
// code.
int Check(CheckArgs a) {
    // The keys are parsed before any request, so a mistyped key is reported without contacting the
    // server.
    std::string keyError;
    const auto keys = ContentSignature::ParseKeys(
        a.publicKeys.value_or(engine::BuildSettings::Get("startup.contentPublicKey")), &keyError);
    if (!keys) throw std::runtime_error("--public-key: " + keyError);
    if (!a.package.empty()) ReadPackage(a);
    std::string root = a.url;
    if (root.empty()) throw std::runtime_error("no URL (give the update root, or --package)");
    if (root.back() != '/') root += '/';
    Report out;
    std::printf("content server %s, as a host with package %s %s%s sees it\n", root.c_str(), a.packageId.c_str(),
                a.packageVersion.c_str(), a.apkId.empty() ? "" : (" (id " + a.apkId + ")").c_str());

    // ---- check.txt: main host twice, then the backup host, as the start-up tries it ----
    const std::string backupOfDefine = ReplaceAll(root, "cdnres", "cdnres-bak");
    Fetched check = Get(root, "check.txt", a.timeout);
    // The second attempt replaces the first, so the reason printed below is that of the last try.
    if (!check.ok) check = Get(root, "check.txt", a.timeout);
    if (!check.ok) {
        out.Line("check file", check.url + ": " + check.why);
        // For a root without "cdnres" the backup text equals the root, and this is simply a third
        // attempt on the same address.
        Fetched bak = Get(backupOfDefine, "check.txt", a.timeout);
        out.Line("", bak.url + ": " + (bak.ok ? "answered" : bak.why));
        if (!bak.ok) return out.Stop(RunExit::CheckFile, "check.txt is not there; the loading screen offers a retry");
        // From here on `check.url` names the backup host, which keeps the later messages about
        // this file correct.
        check = bak;
    }
    const std::string checkText = check.Text();
    if (HasHtml(checkText))
        return out.Stop(RunExit::CheckFile, check.url + " contains \"html\", so hosts take it for a web page "
                                            "(a hijacked or captive-portal answer) and show the alert");
    out.Line("check file", check.url + ": " + std::to_string(FirstUtil::ReadAllLines(checkText).size()) + " lines");

    // The host's own parsing and choice, on this package's keys.
    FirstUtil::ResetStatics();
    // These inputs go into the statics after the reset above and before Parse and Choose below;
    // moving the reset down would wipe them.
    FirstUtil::PackageName = a.packageId;
    FirstUtil::ApkId = a.apkId;
    FirstUtil::PackVersion = a.packageVersion;
    FirstRecordMsg::did = a.deviceId;
    CheckFile::Gray gray;
    CheckFile::Parse(checkText, gray);
    // Choose edits this text in place. It starts as the root that was asked, so that root remains
    // when no entry names another.
    std::string updateRoot = root;
    CheckFile::Choose(updateRoot, gray);
    std::string from = "no entry for " + FirstResource::PackageKey + (a.apkId.empty() ? " or " : ", ") + a.packageId +
                       (a.apkId.empty() ? "" : ", " + FirstResource::ResourceKey + " or " + a.apkId) +
                       " names one: the define file's update_url stays";
    // Only explains the choice for the note; Choose has already made it. The first key that has an
    // entry is named, and empty keys are skipped because a package without an id leaves some of
    // them blank.
    for (const std::string* key : {&FirstResource::PackageKey, &FirstUtil::PackageName, &FirstResource::ResourceKey,
                                   &FirstUtil::ApkId})
        if (!key->empty() && FirstResource::UpdateUrlDic.count(*key)) {
            from = "the entry keyed " + *key;
            break;
        }
    // Tested last so that a grey-release line overrides whatever key the loop found.
    if (!gray.updateUrl.empty()) from = "a grey-release line naming device " + a.deviceId;
    out.Note("update root " + updateRoot + " (" + from + ")");
    out.Note("server list " + (FirstUtil::ServerlistUrl.empty() ? std::string("none") : FirstUtil::ServerlistUrl));
    out.Note(std::string("store review ") + (FirstUtil::IsShenHe ? "on" : "off") + " (review value \"" +
             FirstUtil::CheckYCCtr + "\" under " + FirstResource::PackageKey +
             (a.apkId.empty() ? "" : " or " + FirstResource::ResourceKey) + ")");

    // Derived from the chosen update root and not from the root that served check.txt, because an
    // entry may have moved the content to another host. The earlier backup address was for
    // check.txt alone.
    const std::string backup = ReplaceAll(updateRoot, "cdnres", "cdnres-bak");
    if (backup == updateRoot)
        out.Line("backup host", "none: the update root has no \"cdnres\" in it, so the backup attempts go to the "
                                "same host again");
    else
        out.Line("backup host", backup + " (\"cdnres\" becomes \"cdnres-bak\")");

    // Review alone does not end the check: a multi-language package under review still goes on to
    // version.txt.
    if (FirstUtil::IsShenHe && !a.multiLanguage) {
        std::printf("a host would: start the package's own scripts (store review of a single-language package "
                    "fetches no version file)\nresult: ok\n");
        return 0;
    }

    // ---- version.txt on the chosen update root ----
    Fetched version = Get(updateRoot, "version.txt", a.timeout);
    // Remembers which host answered, because the signature below has to come from the same place
    // as the version.txt it signs.
    std::string versionRoot = updateRoot;
    // With no distinct backup a second request would only repeat the first, so it is left out.
    if (!version.ok && backup != updateRoot) {
        version = Get(backup, "version.txt", a.timeout);
        versionRoot = backup;
    }
    if (!version.ok) {
        out.Line("version file", version.url + ": " + version.why);
        return out.Stop(RunExit::VersionFile, "the server's version.txt is not there (no retry is offered)");
    }
    const std::string versionText = version.Text();
    if (HasHtml(versionText)) return out.Stop(RunExit::VersionFile, version.url + " contains \"html\": a web page");
    // The results arrive in the FirstUtil statics ServerVersion and ServerFirstVersion, which the
    // steps below read.
    VersionFile::ParseServer(versionText);
    out.Line("version file", version.url + ": version " + FirstUtil::ServerVersion + ", firstVersion " +
                                 FirstUtil::ServerFirstVersion);
    // Both values are needed further on: the version becomes a folder in the next URL, and an
    // empty checksum could not equal the one computed from the download.
    if (FirstUtil::ServerVersion.empty() || FirstUtil::ServerFirstVersion.empty())
        return out.Stop(RunExit::FirstChecksum, "version.txt needs both \"version = ...\" and \"firstVersion = "
                                                 "<CRC-32 of lua_first.ab>\" lines");
    // Signed content: the signature comes from the host that served version.txt.
    std::optional<std::vector<ContentSignature::Signature>> signatures;
    // Without keys `signatures` stays unset, and that is also what skips the verification after
    // the download.
    if (!keys->empty()) {
        Fetched sig = Get(versionRoot, ContentSignature::FileName, a.timeout);
        // Starts as the reason the request failed; when the request worked, ParseFile gets the
        // same text to fill, so the line below has one variable to print for both cases.
        std::string why = sig.why;
        if (sig.ok) signatures = ContentSignature::ParseFile(sig.Text(), &why);
        out.Line("signature", sig.url + ": " + (signatures ? std::to_string(signatures->size()) + " signatures" : why));
        if (!signatures)
            return out.Stop(RunExit::FirstChecksum, std::string("a host built with startup.contentPublicKey refuses "
                                                                "lua_first.ab without a usable ") +
                                                        ContentSignature::FileName);
    }

    // ---- lua_first.ab under the versioned root ----
    const std::string versioned = FirstUtil::ServerVersion + (a.multiLanguage ? "/cn/" : "/");
    // For version 1.0.1 this asks for "<root>1.0.1/lua_first.ab", or "<root>1.0.1/cn/lua_first.ab"
    // with --multi-language. The main host is tried first again, even if version.txt came from the
    // backup.
    Fetched first = Get(updateRoot + versioned, "lua_first.ab", a.timeout);
    if (!first.ok && backup != updateRoot) {
        out.Line("first scripts", first.url + ": " + first.why);
        first = Get(backup + versioned, "lua_first.ab", a.timeout);
    }
    if (!first.ok) {
        out.Line("first scripts", first.url + ": " + first.why);
        return out.Stop(RunExit::FirstDownload, "lua_first.ab of version " + FirstUtil::ServerVersion + " is not there");
    }
    // Taken over the bytes as served, still masked, so it must come before the unmasking below.
    const std::string crc = engine::Crc32Text(first.body);
    out.Line("first scripts", first.url + ": " + std::to_string(first.body.size()) + " bytes, CRC-32 " + crc);
    // Compared as text: a firstVersion written with upper-case digits or leading zeros differs
    // even when the number is the same.
    if (crc != FirstUtil::ServerFirstVersion)
        return out.Stop(RunExit::FirstChecksum, "its CRC-32 " + crc + " is not firstVersion " +
                                                     FirstUtil::ServerFirstVersion + " of version.txt");
    if (signatures) {
        // The message is built from the exact text of version.txt and the masked archive. Trimming
        // or rebuilding either one would make a good signature fail.
        if (!ContentSignature::Verify(*keys, *signatures, ContentSignature::Message(versionText, first.body)))
            return out.Stop(RunExit::FirstChecksum, std::string(ContentSignature::FileName) +
                                                        " does not sign this version.txt and lua_first.ab with a "
                                                        "trusted key");
        out.Note("signature ok (a trusted key signs version.txt and lua_first.ab)");
    }
    std::string why;
    std::vector<std::uint8_t> unmasked = first.body;
    // The mask is taken off in place, on a copy that is then moved into the archive; `first.body`
    // keeps the served bytes.
    engine::MaskData(unmasked);
    auto archive = engine::AssetArchive::OpenUnmasked(std::move(unmasked), &why);
    if (!archive) return out.Stop(RunExit::FirstOpen, "lua_first.ab is not a masked script archive: " + why);
    out.Note("a masked script archive of " + std::to_string(archive->List().size()) + " scripts" +
             (archive->Contains("First.FirstLua") ? ", First.FirstLua among them" : ""));
    // A host gets past the start-up with such an archive and fails only in the scripts, hence the
    // plain 1 below instead of a RunExit code.
    if (!archive->Contains("First.FirstLua")) {
        std::printf("a host would hand over to the scripts, but \"require 'First.FirstLua'\" would fail: "
                    "lua_first.ab has no First/FirstLua.lua\nresult: FAILED\n");
        return 1;
    }
    std::printf("a host would: take the update root %s, download lua_first.ab of version %s unless its "
                "out/firstVersion.txt already holds %s, check it and run First.FirstLua\nresult: ok\n",
                updateRoot.c_str(), FirstUtil::ServerVersion.c_str(), crc.c_str());
    return 0;
}

CommandRegistrar reg("check-server", 44, [](CLI::App& root) {
    // Shared because the parser writes into these fields and the callback reads them after this
    // setup function has returned; the callback's copy of the pointer keeps them alive.
    auto a = std::make_shared<CheckArgs>();
    auto* cmd = root.add_subcommand("check-server",
                                    "Ask a content server what the start-up asks it and say what a host would do");
    cmd->add_option("url", a->url, "The update root, as the define file's update_url names it (default: the package's)");
    cmd->add_option("--package", a->package, "An installed package (zip): its version.txt, id and update_url")
        ->check(CLI::ExistingFile);
    cmd->add_option("--package-id", a->packageId, "The device's package id")->capture_default_str();
    cmd->add_option("--package-version", a->packageVersion, "The package's version.txt (or from --package)")
        ->capture_default_str();
    cmd->add_option("--id", a->apkId, "The define file's id, the channel (or from --package)");
    cmd->add_option("--device-id", a->deviceId, "A device id, for grey-release lines");
    cmd->add_flag("--multi-language", a->multiLanguage, "A multi-language package: lua_first.ab from <V>/cn/");
    cmd->add_option("--timeout", a->timeout, "Seconds per request")->capture_default_str()->check(CLI::PositiveNumber);
    cmd->add_option("--public-key", a->publicKeys,
                    "The hosts' startup.contentPublicKey (default: this build's): also check version.txt.sig");
    cmd->footer("Exit codes: 0 a host would boot; 1 it would find no First.FirstLua; 2 bad options; 3-8 the code\n"
                "`kz9 run` would end with (see kz9 run --help).");
    cmd->callback([a] {
        try {
            SetExitCode(Check(*a));
        } catch (const std::exception& e) {
            std::fprintf(stderr, "kz9 check-server: %s\n", e.what());
            SetExitCode(RunExit::BadSetup);
        }
    });
});

}  // namespace
}  // namespace kz9::app
