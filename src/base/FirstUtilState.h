#pragma once
// FirstUtil's static state: versions, hosts, paths and flags the start-up fills in and every host
// subsystem reads (scripts see them as FirstUtil's fields). FirstUtil (startup/FirstUtil.h) adds the
// operations; FirstUtil::ResetStatics restores the defaults.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/NullableString.h"

namespace kz9::engine {
class AssetArchive;
class Texture;
}  // namespace kz9::engine

namespace kz9 {

struct FirstUtilState {
    // ---- constants ----
    static constexpr const char* LangKey = "LangKey";
    static constexpr const char* UIDKey = "UIDKey";
    static constexpr const char* ScreenKey = "ScreenKey";
    static constexpr const char* UseInTag = "UseInTag";
    static constexpr int GAME_SCREEN_WIDTH = 720;
    static constexpr int GAME_SCREEN_HEIGHT = 1440;

    // ---- start-up state (defaults restored by ResetStatics) ----
    static inline std::string LocalFirstVersion;
    static inline std::string OutFirstVersion;
    static inline std::string PackVersion;
    static inline std::string OutVersion;
    static inline std::string ServerFirstVersion;
    static inline std::string ServerVersion;
    static inline std::string LocalGameDefine;
    static inline std::string Platform;
    static inline std::string SDKName;
    static inline std::string ApkUrl;
    static inline std::string ApkId;
    static inline std::string PackageName;
    static inline std::optional<std::vector<std::string>> PriorityList;
    static inline std::map<std::string, std::string> GameDefineDic;
    // Empty means "none" for the string fields the start-up fills later.
    static inline engine::NullableString ServerlistUrl;
    static inline engine::NullableString UpdateUrl;
    static inline engine::NullableString LoadRootPath;
    static inline std::shared_ptr<engine::AssetArchive> FontAb;
    static inline std::shared_ptr<engine::Texture> BgLoading;
    static inline int NoCheck = 0;
    static inline std::string CheckYCCtr;
    static inline int SpcType = 0;
    static inline int HotUpdateSize = 5;
    static inline engine::NullableString CtrPara1;
    static inline engine::NullableString CtrPara2;
    static inline bool IsTestMode = false;
    static inline int PackState = 0;  // 0 folder matched, 1 folder created, 2 package changed
    static inline int IsBakHost = 1;
    static inline std::string BakHost;
    static inline engine::NullableString LoadRootPathBakHost;
    static inline std::string CurrLang = "en";
    static inline bool IsMultLang = false;
    static inline engine::NullableString Langs;
    static inline std::string DefaultLang = "cn";
    static inline engine::NullableString CheckTxt;
    static inline bool IsInitPack = false;
    static inline std::string TargetPath;
    static inline bool IsShenHe = false;
    static inline int ScreenW = 0;
    static inline int ScreenH = 0;
    static inline bool IsPcIn = false;
    static inline int ActionType = -1;
    static inline int LoginBgTag = 0;
    static inline int LoadingNum = 0;
    static inline std::string apmHost;
    static inline engine::NullableString apmDnsIp;
    static inline engine::NullableString eventUrl;
    static inline int PackType = 0;
    static inline int UseIn = 0;
    static inline engine::NullableString IosParam;
    static inline std::map<std::string, int> CurrLangDic;
    static inline std::string OutDir;      // writable folder + "out/"
    static inline std::string OutTmpPath;  // writable folder + "out_tmp/"
    static inline std::uint8_t XorKey = 0;
    static inline bool IsShowLog = true;
    // Start-up step timeline: "<step>===<seconds since app start>".
    static inline std::vector<std::string> StepLogList;

    // The writable folder joined with `part` by the platform's join rule.
    static std::string DataPath(const std::string& part);
    // Creates the folder and its parents; a failure is logged.
    static void CreateDirectory(const std::string& path);
};

}  // namespace kz9
