// The start-up's file formats applied to UpdateWork's own state: define files, check file, server
// version, language texts and the download folder's bookkeeping.
#include "startup/CheckFile.h"
#include "startup/FirstLang.h"
#include "startup/FirstUtil.h"
#include "startup/GameDefine.h"
#include "startup/UpdateWork.h"
#include "startup/VersionFile.h"
#include "telemetry/NewerEventMgr.h"

namespace kz9 {

void UpdateWork::InitLocalGameDefine(const std::string& text) {
    auto result = GameDefine::Apply(text);
    if (result.updateUrl) _updateUrl = *result.updateUrl;
    for (const auto& url : result.serverlistUrls) NewerEventMgr::FindRegionName(url);
}

void UpdateWork::InitCheck(const std::string& text) {
    CheckFile::Gray gray{tempGrayUpdateUrl, tempGrayUpdateServerListUrl};
    CheckFile::Parse(text, gray);
    // A grey line that named nothing leaves them none.
    if (!gray.updateUrl.empty() || !tempGrayUpdateUrl.IsNull()) tempGrayUpdateUrl = gray.updateUrl;
    if (!gray.serverListUrl.empty() || !tempGrayUpdateServerListUrl.IsNull())
        tempGrayUpdateServerListUrl = gray.serverListUrl;
}

void UpdateWork::SetCheckData() {
    CheckFile::Choose(_updateUrl, CheckFile::Gray{tempGrayUpdateUrl, tempGrayUpdateServerListUrl});
    NewerEventMgr::FindRegionName(FirstUtil::ServerlistUrl);
}

void UpdateWork::InitServerVersion(const std::string& text) { VersionFile::ParseServer(text); }

void UpdateWork::InitLang(const std::string& text) { FirstLang::Apply(text); }

void UpdateWork::InitOutDir() { VersionFile::InitOutDir(); }
void UpdateWork::ResetPackData() { VersionFile::ResetPackData(); }
void UpdateWork::ResetInitPack() { VersionFile::ResetInitPack(); }

}  // namespace kz9
