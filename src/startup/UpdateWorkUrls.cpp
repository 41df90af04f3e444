// URLs of files on the content server (main or backup host), in the download folder and in the
// installed package.
#include <chrono>
#include <filesystem>
#include <string>

#include "base/CompositeFormat.h"
#include "engine/console/Console.h"
#include "startup/FirstResource.h"
#include "startup/FirstUtil.h"
#include "startup/UpdateWork.h"

namespace kz9 {
namespace {

std::string ReplaceAll(std::string text, const std::string& what, const std::string& with) {
    // The search goes on behind the inserted text. "cdnres-bak" itself contains "cdnres", so
    // continuing at the same position would find it again without end.
    for (std::size_t at = 0; (at = text.find(what, at)) != std::string::npos; at += with.size())
        text.replace(at, what.size(), with);
    return text;
}

// "a/cdnres/b" becomes "a/cdnres-bak/b"; a root without "cdnres" comes back unchanged, which
// InitBakHost uses to tell that there is no twin.
std::string BackupForm(const std::string& root) { return ReplaceAll(root, "cdnres", "cdnres-bak"); }

bool IsRegularFile(const std::string& path) {
    // With the error code overload a path that can't be examined gives false instead of an
    // exception, so callers fall back to the packaged file.
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

}  // namespace

std::string UpdateWork::TimeStamp() {
    // 100-ns file-time ticks from 1601 divided by 10^7: Unix seconds plus the 1601..1970 gap.
    constexpr long long kSecondsFrom1601To1970 = 11644473600LL;
    auto unixSeconds = std::chrono::duration_cast<std::chrono::seconds>(
                           std::chrono::system_clock::now().time_since_epoch())
                           .count();
    // Unix second 1700000000 gives "13344473600". The resolution is one second, so two calls
    // within the same second return the same stamp.
    return std::to_string(unixSeconds + kSecondsFrom1601To1970);
}

// `isRoot` chooses between the update root and the resource root. With IsPcIn the main root is
// used as it stands and the stamp becomes a query; otherwise the stamp is formatted into the root.
std::string UpdateWork::GetUrl(const std::string& fileName, bool isRoot, bool isBakHost) const {
    const std::string& mainRoot = isRoot ? _updateUrl : FirstUtil::LoadRootPath;
    if (FirstUtil::IsPcIn) return mainRoot + fileName + "?" + TimeStamp();
    const std::string* root = &mainRoot;
    // The caller's wish is not enough: the backup root is taken only if IsBakHost is 1 as well.
    // InitBakHost and InitLoadRootPathBakHost must have filled these roots before.
    if (isBakHost && FirstUtil::IsBakHost == 1) root = isRoot ? &FirstUtil::BakHost : &FirstUtil::LoadRootPathBakHost;
    // Only the root is formatted; the file name is appended afterwards, so braces in it are left
    // alone.
    return CompositeFormat(*root, {TimeStamp()}) + fileName;
}

// Like GetUrl for resource files, but with a known version as the stamp, so the URL stays the same
// until the version changes. With root "r/{0}/", version "12" and file "a" the result is "r/12/a".
std::string UpdateWork::ChangePath(const std::string& fileName, const std::string& version, bool isBakHost) const {
    const std::string stamp = version.empty() ? TimeStamp() : version;
    if (FirstUtil::IsPcIn) return FirstUtil::LoadRootPath + fileName + "?" + stamp;
    const std::string* root = &FirstUtil::LoadRootPath;
    // Tests the root instead of the IsBakHost flag: InitLoadRootPathBakHost leaves it alone unless
    // the flag is 1, so an empty root means the main host is used.
    const bool backup = isBakHost && !FirstUtil::LoadRootPathBakHost.empty();
    if (FirstUtil::IsMultLang) {
        // Files without a per-language copy live under the main-language root.
        const bool perLanguage = FirstUtil::CurrLangDic.count(fileName) > 0;
        if (backup)
            root = perLanguage ? &FirstUtil::LoadRootPathBakHost : &_loadRootMainBak;
        else
            root = perLanguage ? &FirstUtil::LoadRootPath : &_loadRootMain;
    } else if (backup) {
        root = &FirstUtil::LoadRootPathBakHost;
    }
    return CompositeFormat(*root, {stamp}) + fileName;
}

// Must run after _updateUrl is set, and again when it changes. The backup form is derived from
// _updateUrl each time, so repeated calls do not add "-bak" twice.
void UpdateWork::InitBakHost() {
    if (FirstUtil::IsBakHost != 1 || _updateUrl.empty()) return;
    FirstUtil::BakHost = BackupForm(_updateUrl);
    // Only a root naming "cdnres" has a twin; say so once per root rather than fail over silently.
    if (FirstUtil::BakHost == _updateUrl && _saidNoBackupFor != _updateUrl) {
        _saidNoBackupFor = _updateUrl;
        engine::Console::Info("start-up: the update root " + _updateUrl +
                              " has no \"cdnres\" in it, so there is no backup host: the backup attempts go to "
                              "the same host again");
    }
}

// LoadRootPath and _loadRootMain must be set before this call, since ChangePath later reads the
// backup forms made here.
void UpdateWork::InitLoadRootPathBakHost() {
    if (FirstUtil::IsBakHost != 1) return;
    FirstUtil::LoadRootPathBakHost = BackupForm(FirstUtil::LoadRootPath);
    if (!_loadRootMain.empty()) _loadRootMainBak = BackupForm(_loadRootMain);
}

// A downloaded copy wins over the packaged one. `isLocal` tells which was chosen: false for the
// download folder, true for the installed package.
std::string UpdateWork::GetPathNoTarget(const std::string& fileName, bool& isLocal) const {
    const std::string local = FirstUtil::OutDir + fileName;
    if (IsRegularFile(local)) {
        isLocal = false;
        return FirstUtil::OutFilePrefix() + local;
    }
    isLocal = true;
    return GetPackagedPathNoTarget(fileName);
}

// The name goes through FirstResource::Replaced for the package only; in the download folder files
// are looked up under their plain name.
std::string UpdateWork::GetPackagedPathNoTarget(const std::string& fileName) const {
    return FirstUtil::GetPackagedPathNoTarget() + FirstResource::Replaced(fileName);
}

// Same choice as GetPathNoTarget, for a name without its extension and, on request, inside the
// platform's subfolder.
std::string UpdateWork::GetAbPath(const std::string& fileName, bool& isLocal, bool isPlatform) {
    const std::string name = fileName + ABExtension;
    const std::string prefix = isPlatform ? FirstUtil::Platform + "/" : std::string();
    const std::string local = FirstUtil::OutDir + prefix + name;
    if (IsRegularFile(local)) {
        isLocal = false;
        return FirstUtil::OutFilePrefix() + local;
    }
    isLocal = true;
    // Replaced gets the name with its extension but without the platform prefix, which is put in
    // front unchanged.
    return FirstUtil::GetPackagedPathNoTarget() + prefix + FirstResource::Replaced(name);
}

}  // namespace kz9
