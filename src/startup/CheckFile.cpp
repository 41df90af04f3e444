/*
 * Reads the check file into shared static maps and then picks this package's entries out of them.
 * Parse must run before Choose, and both need the same Gray, because a grey match is kept there
 * and not in the maps. Parse only adds or overwrites map entries, so those of an earlier call stay
 * until a line with the same key replaces them.
 */
#include "startup/CheckFile.h"

#include <map>
#include <vector>

#include "engine/store/Prefs.h"
#include "startup/FirstResource.h"
#include "startup/FirstUtil.h"
#include "startup/GameDefine.h"
#include "base/Log.h"
#include "telemetry/FirstRecordMsg.h"

namespace kz9 {
namespace {

// A failing preference store is logged and counts as no user id, so the rest of the check file is
// still read.
std::string StoredUserId() {
    try {
        return engine::Prefs::IsOpen() ? engine::Prefs::GetString(FirstUtil::UIDKey) : std::string();
    } catch (const std::exception& e) {
        Log::Exception(e);
        return {};
    }
}

// find() with an empty string succeeds at position 0, so without the first test a device with no
// id would match every list.
bool Contains(const std::string& list, const std::string& id) {
    return !id.empty() && list.find(id) != std::string::npos;
}

// The first key present wins, even when its value is empty. The pointer refers into the map, so it
// holds only while that entry exists.
const std::string* Find(const std::map<std::string, std::string>& dic,
                        std::initializer_list<const std::string*> keys) {
    for (const std::string* key : keys) {
        auto it = dic.find(*key);
        if (it != dic.end()) return &it->second;
    }
    return nullptr;
}

void SetInt(int& field, const std::string* value, const char* what) {
    if (!value) return;
    if (auto v = GameDefine::ParseInt(GameDefine::Trim(*value))) field = *v;
    else Log::Error(std::string("check file: ") + what + " needs a decimal integer, got \"" + *value +
                    "\"; kept " + std::to_string(field));
}

}  // namespace

void CheckFile::Parse(std::string_view text, Gray& gray) {
    if (FirstUtil::NoCheck == 1) return;
    FirstUtil::CheckTxt = std::string(text);
    const std::string uid = StoredUserId();
    for (const std::string& line : FirstUtil::ReadAllLines(text)) {
        // The first piece is used without a size check, so Split has to return at least one piece
        // for any line.
        auto semi = GameDefine::Split(line, ';');
        const std::string& key = semi[0];
        // An empty url or server list leaves an earlier entry alone, while the three fields after
        // them are stored even when empty.
        if (semi.size() > 1 && !semi[1].empty()) FirstResource::UpdateUrlDic[key] = semi[1];
        if (semi.size() > 2 && !semi[2].empty()) FirstResource::ServerListDic[key] = semi[2];
        if (semi.size() > 3) FirstResource::CheckDic[key] = semi[3];
        if (semi.size() > 4) FirstResource::SpcCheckDic[key] = semi[4];
        if (semi.size() > 5) FirstResource::HotUpdateSizeDic[key] = semi[5];

        auto bar = GameDefine::Split(line, '|');
        if (bar.size() > 1 && !bar[1].empty()) FirstResource::UpdateUrlDic[bar[0]] = bar[1];
        if (bar.size() > 2 && !bar[2].empty()) FirstResource::ServerListDic[bar[0]] = bar[2];

        auto comma = GameDefine::Split(line, ',');
        if (comma.size() < 3) continue;
        if (comma[0] == "ctr") {
            FirstUtil::CtrPara1 = comma[1];
            FirstUtil::CtrPara2 = comma[2];
        } else if (comma[0] == "grayupdate") {
            if (Contains(comma[1], FirstRecordMsg::did) || Contains(comma[1], uid)) {
                gray.updateUrl = comma[2];
                // With several matching lines the last url wins, but a line of only three pieces
                // keeps the server list of an earlier match.
                if (comma.size() > 3) gray.serverListUrl = comma[3];
            }
        }
    }
}

void CheckFile::Choose(std::string& updateUrl, const Gray& gray) {
    FirstResource::ResourceKey = FirstUtil::ApkId + "_" + FirstUtil::PackVersion;
    FirstResource::PackageKey = FirstUtil::PackageName + "_" + FirstUtil::PackVersion;
    const std::string& pk = FirstResource::PackageKey;
    const std::string& rk = FirstResource::ResourceKey;
    const std::string& name = FirstUtil::PackageName;
    const std::string& id = FirstUtil::ApkId;

    // With package "p" and version "2", "p_2" is tried before "p", and both before the two apk id
    // keys.
    if (auto* url = Find(FirstResource::UpdateUrlDic, {&pk, &name, &rk, &id})) updateUrl = *url;
    if (!gray.updateUrl.empty()) updateUrl = gray.updateUrl;

    if (auto* list = Find(FirstResource::ServerListDic, {&pk, &name, &rk, &id}))
        FirstUtil::ServerlistUrl = *list;
    if (!gray.serverListUrl.empty()) FirstUtil::ServerlistUrl = gray.serverListUrl;

    // Only the keys with a version count from here on. Without an entry CheckYCCtr keeps its
    // value, and IsShenHe is derived from that.
    if (auto* ctr = Find(FirstResource::CheckDic, {&pk, &rk})) FirstUtil::CheckYCCtr = *ctr;
    FirstUtil::IsShenHe = FirstUtil::CheckYCCtr == "1";
    SetInt(FirstUtil::SpcType, Find(FirstResource::SpcCheckDic, {&pk, &rk}), "special type");
    SetInt(FirstUtil::HotUpdateSize, Find(FirstResource::HotUpdateSizeDic, {&pk, &rk}), "update size");
}

}  // namespace kz9
