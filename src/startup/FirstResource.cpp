/*
 * Looks up replacement file names and puts the shared start-up maps back to their initial state.
 */
#include "startup/FirstResource.h"

#include "engine/core/StaticState.h"

namespace kz9 {

// Returns a reference to the argument itself when nothing matches, so the result must not outlive
// fileName.
const std::string& FirstResource::Replaced(const std::string& fileName) {
    auto it = FirstResReplaceDic.find(fileName);
    return it == FirstResReplaceDic.end() ? fileName : it->second;
}

void FirstResource::ResetStatics() {
    ResourceKey = "ResourceKey";
    PackageKey = "PackageKey";
    UpdateUrlDic.clear();
    ServerListDic.clear();
    SpcCheckDic.clear();
    CheckDic.clear();
    HotUpdateSizeDic.clear();
    FirstResReplaceDic.clear();
}

KZ9_STATIC_RESET(FirstResource) { FirstResource::ResetStatics(); }

}  // namespace kz9
